/*
 * Yields no lines, whatever the model holds.
 */
#include "tui/view_actions.h"

namespace vorn::tui {

std::vector<std::string> renderView(const Model&) { return {}; }

}  // namespace vorn::tui
