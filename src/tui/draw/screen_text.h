#pragma once

#include <string>
#include <string_view>

namespace vorn::tui {

// The one step that every text from outside (names, states, log lines,
// errors, typed or pasted input) takes before it is drawn: tabs become
// blanks up to the next stop of 8 cells, and control characters show as
// visible escapes, so no text can move the cursor, fake a question or
// reach the clipboard.
std::string screenText(std::string_view text);

// screenText of the text, or of enough of its beginning to be wider than
// `cells` by more than a character can take: drawn cut to `cells`, both
// show the same. A huge log line then costs a frame only what it shows.
// With `cells` 0 or less, all of it.
std::string screenTextUpTo(std::string_view text, int cells);

}  // namespace vorn::tui
