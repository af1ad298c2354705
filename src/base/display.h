#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

// Text that came from the platform or another program, made safe to show a
// person: control characters (C0 with tab and line feed, DEL, C1), bytes
// that are no valid UTF-8, format characters (direction controls, zero-width
// spaces, the soft hyphen, tags; not the zero-width joiner of emoji) and the
// line and paragraph separators become visible escapes (\t, \n, \r, \xNN,
// \uNNNN, \UNNNNNNNN), so a value can neither steer the terminal, forge a
// line or a table cell, nor pass for another that looks the same. Printable
// text is unchanged.
std::string visible(std::string_view text);

// A table cell of such a value: visible, and "-" when it is empty.
std::string visibleOrDash(std::string_view text);

}  // namespace vorn::text
