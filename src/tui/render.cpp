/*
 * Turns a model into a default-constructed frame, reading nothing from it.
 */
#include "tui/render.h"

namespace vorn::tui {

Frame view(const Model&) { return {}; }

}  // namespace vorn::tui
