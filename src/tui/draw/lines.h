#pragma once

#include <string>
#include <vector>

namespace vorn::tui {

// A block of the frame, one text per screen row. Lines carry no line end;
// text from outside has gone through screenText.
using Lines = std::vector<std::string>;

}  // namespace vorn::tui
