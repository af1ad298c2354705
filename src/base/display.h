#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

// Text that came from the platform or another program, made safe to show a
// person: control characters (C0 with tab and line feed, DEL, C1), bytes
// that are no valid UTF-8 and the bidirectional controls become visible
// escapes (\t, \n, \r, \xNN, \uNNNN), so a value can neither steer the
// terminal nor forge a line or a table cell. Printable text is unchanged.
std::string visible(std::string_view text);

// A table cell of such a value: visible, and "-" when it is empty.
std::string visibleOrDash(std::string_view text);

}  // namespace vorn::text
