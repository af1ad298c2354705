#pragma once

#include <functional>
#include <string>

#include "base/context.h"

// Process-wide services kept as replaceable function values, so that tests
// and other parts of the program can put their own in place.
namespace vorn::cmd {

// True when standard input and standard output are both consoles.
extern std::function<bool()> isInteractive;

// True when standard input is a console.
extern std::function<bool()> stdinIsTerminal;

// Stores a secret of the GitHub repository of the working folder with the
// GitHub command-line tool, the value on its standard input only.
extern std::function<void(const Context&, const std::string& name, const std::string& value)> setRepoSecret;

}  // namespace vorn::cmd
