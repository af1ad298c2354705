#pragma once

#include <string>
#include <string_view>

namespace vorn::testing {

// The first thing in a program's output that a terminal would obey or show
// as another text, described with its offset ("ESC at byte 12"); empty when
// there is none. Line feeds and tabs are allowed; any other C0 control, DEL,
// a C1 control (raw or UTF-8), a byte that is no UTF-8 and the direction
// controls are not.
std::string firstRawControl(std::string_view output);

}  // namespace vorn::testing
