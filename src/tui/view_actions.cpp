/*
 * Answers a key with no command and reads neither argument.
 */
#include "tui/view_actions.h"

namespace vorn::tui {

std::optional<Cmd> viewKey(Model&, const Key&) { return std::nullopt; }

}  // namespace vorn::tui
