#pragma once

#include <string>
#include <string_view>

namespace vorn::tui {

// The selected row, the active tab, the editor's caret and selection: bold
// white on violet.
std::string selectedStyle(std::string_view text);

}  // namespace vorn::tui
