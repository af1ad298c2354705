#pragma once

#include <functional>

// Process-wide services kept as replaceable function values, so that tests
// and other parts of the program can put their own in place.
namespace vorn::cmd {

// True when standard input and standard output are both consoles.
extern std::function<bool()> isInteractive;

// True when standard input is a console.
extern std::function<bool()> stdinIsTerminal;

}  // namespace vorn::cmd
