#pragma once

#include <string>
#include <string_view>
#include <vector>

// vornctl command lines as the palette reads and the view writes them.
namespace vorn::tui {

// The line cut into arguments as a shell would, with quotes and backslashes
// but no expansion. Throws "unfinished quote".
std::vector<std::string> splitArgs(std::string_view line);
// The argument written so that splitArgs reads it back as this one
// argument: unchanged when it holds no white space, quote or backslash,
// else in single quotes.
std::string quoteArg(std::string_view arg);
// The arguments joined by blanks, each written with quoteArg.
std::string commandLine(const std::vector<std::string>& args);

}  // namespace vorn::tui
