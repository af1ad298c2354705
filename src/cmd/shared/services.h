#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/process.h"

namespace vorn::exec {
class Terminal;
}

// Process-wide services kept as replaceable function values, so that tests
// and other parts of the program can put their own in place.
namespace vorn::cmd {

// True when standard input and standard output are both consoles.
extern std::function<bool()> isInteractive;

// True when standard input is a console.
extern std::function<bool()> stdinIsTerminal;

// The path of the named program on the search path, nothing when it is not
// there.
extern std::function<std::optional<std::string>(const std::string& name)> findExecutable;

// Runs a process to its end (process::run), for programs whose exit status
// or output the command reads itself. The programs of runProgram and
// setRepoSecret run through it too.
extern std::function<process::Result(const Context& ctx, const process::Spec& spec)> runProcess;

// Starts a process without waiting for it (process::startDetached); false
// when it could not be started.
extern std::function<bool(const process::Spec& spec)> startProcess;

// Runs a local program found by findExecutable and waits for it. Its output
// goes straight to this process's standard output and error; the input text
// is its whole standard input (none when empty). When the context ends, it
// is stopped as process::run does, and the context's error is thrown.
// Throws when it cannot be started or exits other than with 0.
extern std::function<void(const Context& ctx, const std::string& program, const std::string& input,
                          const std::vector<std::string>& args)>
    runProgram;

// The local console for remote sessions: the one on standard input. Throws
// when standard input is no console.
extern std::function<std::unique_ptr<exec::Terminal>()> openTerminal;

// Stores a secret of the GitHub repository of the working folder with the
// GitHub command-line tool, the value on its standard input only.
extern std::function<void(const Context&, const std::string& name, const std::string& value)> setRepoSecret;

}  // namespace vorn::cmd
