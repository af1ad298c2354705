#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/process.h"

namespace vorn::exec {
class Terminal;
}
namespace vorn::session {
struct Deps;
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
// is its whole standard input (none when empty). A cancelled context kills
// it. Throws when it cannot be started or exits other than with 0.
extern std::function<void(const Context& ctx, const std::string& program, const std::string& input,
                          const std::vector<std::string>& args)>
    runProgram;

// The local console for remote sessions: the one on standard input. Throws
// when standard input is no console.
extern std::function<std::unique_ptr<exec::Terminal>()> openTerminal;

// Runs one command, given by its words, inside a project's app over a
// connection of its own (never asking for a replica): the descriptor `input`
// (or exec::noInput), then what `ending` makes of its byte count when set
// (an exec::InputEnding), is its standard input, its standard output goes to
// `out` and its standard error is dropped. Gives the remote exit code;
// throws the connection's and the session's errors.
extern std::function<int(const Context& ctx, const session::Deps& deps, const std::string& project, const std::string& app,
                         int input, const std::function<std::string(std::uint64_t)>& ending,
                         const std::vector<std::string>& words, std::ostream& out)>
    runInApp;

// Stores a secret of the GitHub repository of the working folder with the
// GitHub command-line tool, the value on its standard input only.
extern std::function<void(const Context&, const std::string& name, const std::string& value)> setRepoSecret;

// The canonical name of a host, absolute (with its final dot), through the
// system's resolver; the host itself when it has no CNAME record.
extern std::function<std::string(const Context&, const std::string& host)> lookupCNAME;

}  // namespace vorn::cmd
