/*
 * Answers a palette key with an empty command, model unchanged.
 */
#include "tui/palette.h"

namespace vorn::tui {

Cmd paletteKey(Model&, const Key&) { return {}; }

}  // namespace vorn::tui
