/*
 * Answers search keys and log searches with an empty command.
 */
#include "tui/search.h"

namespace vorn::tui {

Cmd searchKey(Model&, const Key&) { return {}; }

Cmd searchLogs(Model&, const std::string&) { return {}; }

}  // namespace vorn::tui
