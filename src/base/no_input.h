#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// Why reading the descriptor can never give a byte, in words that follow
// "standard input cannot be read: ", or nothing when it may. An empty input
// (/dev/null, a pipe whose writer is gone) may: it gives its end. One that
// cannot: a closed descriptor (or, of 0–2, one closed when the program
// started), one open for writing only (what nohup leaves of a terminal, a
// pipe's write end), a folder, and one whose read fails at once. A terminal
// is not read to find out (a read from the background stops the process),
// so of a terminal only the access mode counts.
std::optional<std::string> whyNoInput(int fd);

// For a command whose data is standard input: throws "standard input cannot
// be read: <why> — <whatToDo>" when it can give no input, so that it is
// never taken for an empty one.
void requireStandardInput(std::string_view whatToDo);

}  // namespace vorn
