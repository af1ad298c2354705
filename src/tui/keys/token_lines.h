#pragma once

#include <string_view>

namespace vorn::tui {

// Whether a command line passes a token on its command line ("--token X" or
// "--token=X"): such a line must never reach the history file.
bool holdsToken(std::string_view line);

}  // namespace vorn::tui
