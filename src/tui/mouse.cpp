/*
 * Answers mouse events and copy requests with an empty command.
 */
#include "tui/mouse.h"

namespace vorn::tui {

Cmd mouse(Model&, const Mouse&) { return {}; }

Cmd copy(Model&) { return {}; }

}  // namespace vorn::tui
