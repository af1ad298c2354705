#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "cli/command.h"
#include "exec/ssh_client.h"
#include "session/deps.h"

// Remote commands and consoles in a project's app, over the exec gateway.
namespace vorn::cmd {

// What the help of exec, console and the volume file commands says about
// access to an app: all of them run over the exec gateway.
inline constexpr const char* kConsoleAccessNote =
    "Exec must be enabled per deployment first; an editor can do that. It needs an\n"
    "interactive login: run \"vornctl login\". A personal access token (--token) is refused.";

// The flags of exec and console: which app's project, and which replica.
struct RemoteOptions {
  std::string project;
  std::string replica;
};

// Declares the required --project and the optional --replica.
void remoteFlags(cli::Command& cmd, RemoteOptions& opts);

// A connection to the app: the project looked up by name (errors of
// session::resolveProject), then an exec session issued for it (the replica named,
// when not empty) and the gateway's SSH connection. A platform error comes
// back unchanged, a ReplicaChoiceError included.
std::unique_ptr<exec::SshClient> connectApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                                            const std::string& app, const std::string& replica);

// Runs one command in the app with this process's standard streams; an
// interrupt or termination signal cancels it. Throws ExitCodeError for a
// non-zero remote status, the context's error after a signal, and the
// errors of connectApp and exec::run unchanged: several running replicas
// give the ReplicaChoiceError, never a question.
void runRemote(cli::Command& cmd, const session::Deps& deps, const std::string& project, const std::string& app,
               const std::string& replica, const std::vector<std::string>& words);

// Opens an interactive console in the app on the local terminal: the
// account's shell, or the command when words are given. Without a terminal
// on standard input it fails before any request. When several replicas run
// and standard input is a console, asks which one (chooseReplica on the
// command's input and error output). The terminal type is TERM, "xterm"
// when unset or empty. Errors and exit status as for runRemote.
void openConsole(cli::Command& cmd, const session::Deps& deps, const std::string& project, const std::string& app,
                 const std::string& replica, const std::optional<std::vector<std::string>>& words);

// Runs one command, given by its words, inside a project's app over a
// connection of its own (never asking for a replica): the descriptor `input`
// (or exec::noInput), then what `ending` makes of its byte count when set
// (an exec::InputEnding), is its standard input, its standard output goes to
// `out` and its standard error is dropped. Gives the remote exit code;
// throws the connection's and the session's errors. Replaceable for tests.
extern std::function<int(const Context& ctx, const session::Deps& deps, const std::string& project, const std::string& app,
                         int input, const std::function<std::string(std::uint64_t)>& ending,
                         const std::vector<std::string>& words, std::ostream& out)>
    runInApp;

// Lists the replicas on `out`, asks for one by its number and reads one
// line of `in`. Throws "no replica is running" for an empty list, "no
// replica chosen" when the input ends before an answer, "no replica
// <answer>" for an answer that is not a listed number, and the context's
// error when it ends while the answer is awaited.
std::string chooseReplica(const Context& ctx, std::istream& in, std::ostream& out,
                          const std::vector<std::string>& replicas);

}  // namespace vorn::cmd
