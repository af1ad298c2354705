/*
 * Runs commands and consoles inside an app through the exec gateway. Every path goes through
 * connectApp, which finds the project, has an exec session issued and connects; exec::run or
 * exec::console then does the work. runRemote and openConsole turn a non-zero remote status into
 * an exception, whereas runInApp returns it. Only openConsole reacts to a replica choice, by
 * asking and connecting again.
 */
#include "cmd/shared/remote_app.h"

#include <unistd.h>

#include <charconv>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/interrupt.h"
#include "base/output_streams.h"
#include "base/process.h"
#include "base/text.h"
#include "client/client.h"
#include "client/errors.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"
#include "cmd/shared/services.h"
#include "exec/remote.h"

namespace vorn::cmd {

namespace {

// A non-zero remote status leaves the process as its exit status.
void exitWith(int code) {
  if (code != 0) throw ExitCodeError(code);
}

std::string terminalType() {
  std::string term = process::environmentValue("TERM");
  return term.empty() ? "xterm" : term;
}

// The replicas to choose from when the platform asked for a choice that a
// person at the console can make; nothing otherwise.
std::optional<std::vector<std::string>> replicaChoice(const Error& e) {
  const auto* choice = findError<client::ReplicaChoiceError>(e);
  // Both conditions matter: another error, or a choice with nobody at a terminal to make it, gives
  // nothing, and the caller rethrows.
  if (choice == nullptr || !stdinIsTerminal()) return std::nullopt;
  return choice->replicas();
}

}  // namespace

std::unique_ptr<exec::SshClient> connectApp(const Context& ctx, const session::Deps& deps, const std::string& project,
                                            const std::string& app, const std::string& replica) {
  client::Project found = projectOfApp(ctx, deps, project, app);
  // exec::connect gets this as a callback because the session request needs a public key, which is
  // handed in here. The project is already resolved, so issuing a session does not look it up
  // again.
  auto issue = [&](const Context& issueCtx, const std::string& publicKey) {
    client::ExecSession session = deps.client->issueExecSession(
        issueCtx, found.id, app, client::ExecSessionRequest{.publicKey = publicKey, .replica = replica});
    return exec::IssuedSession{.gatewayUrl = session.gatewayURL,
                               .ticket = session.ticket,
                               .certificate = session.certificate,
                               .hostKey = session.hostKey,
                               .user = session.user};
  };
  return exec::connect(ctx, issue);
}

void runRemote(cli::Command& cmd, const session::Deps& deps, const std::string& project, const std::string& app,
               const std::string& replica, const std::vector<std::string>& words) {
  const Context ctx = cmd.context().withCancel();
  // Declared before connecting and alive until the function ends, so a signal cancels the
  // connection attempt as well as the running command.
  CancelOnInterrupt interrupt(ctx);
  auto client = connectApp(ctx, deps, project, app, replica);
  exitWith(exec::run(ctx, *client, words, STDIN_FILENO, cmd.out(), cmd.err()));
}

void openConsole(cli::Command& cmd, const session::Deps& deps, const std::string& project, const std::string& app,
                 const std::string& replica, const std::optional<std::vector<std::string>>& words) {
  // Opened first so that a missing terminal fails before any request; being declared before the
  // client, it is also destroyed after it.
  std::unique_ptr<exec::Terminal> terminal = openTerminal();
  const Context ctx = cmd.context().withCancel();
  CancelOnInterrupt interrupt(ctx);
  std::unique_ptr<exec::SshClient> client;
  std::optional<std::vector<std::string>> replicas;
  try {
    client = connectApp(ctx, deps, project, app, replica);
  } catch (const Error& e) {
    // The list is carried out of the handler, so asking and reconnecting happen after the
    // exception is finished with.
    replicas = replicaChoice(e);
    if (!replicas) throw;
  }
  // This second attempt is outside the try block: if it fails too, even with another replica
  // choice, the error goes to the caller and no second question follows. The question is written
  // to the error stream, apart from the console's output.
  if (replicas) client = connectApp(ctx, deps, project, app, chooseReplica(ctx, cmd.in(), cmd.err(), *replicas));
  exitWith(exec::console(ctx, *client, *terminal, terminalType(), STDIN_FILENO, words, cmd.out()));
}

std::string chooseReplica(const Context& ctx, std::istream& in, std::ostream& out,
                          const std::vector<std::string>& replicas) {
  if (replicas.empty()) throw Error("no replica is running");
  out << "Several replicas run:\n";
  for (std::size_t i = 0; i < replicas.size(); ++i) out << fmt::format("  {}) {}\n", i + 1, text::visible(replicas[i]));
  auto line = readAnswer(ctx, in, out, fmt::format("Which one? [1-{}] ", replicas.size()));
  if (!line) throw Error("no replica chosen");
  std::string answer = text::trimSpace(*line);
  auto number = text::parseInteger<long long>(answer);
  // The size is cast to a signed type so that the comparison with the parsed number is signed.
  // With three replicas, "3" passes and picks index 2, while "0", "4" and "abc" are refused.
  if (!number || *number < 1 || *number > static_cast<long long>(replicas.size())) {
    throw Error(fmt::format("no replica {}", text::quoted(answer)));
  }
  return replicas[static_cast<std::size_t>(*number - 1)];
}

void remoteFlags(cli::Command& cmd, RemoteOptions& opts) {
  projectFlag(cmd, &opts.project);
  cmd.flags().addText("replica", 0, &opts.replica, "", "Replica (allocation ID) when several are running");
}

// An extern variable must be defined with its declared type, so exec::InputEnding has to stay the
// same type as the std::function written out in the header.
std::function<int(const Context&, const session::Deps&, const std::string&, const std::string&, int, const exec::InputEnding&,
                  const std::vector<std::string>&, std::ostream&)>
    runInApp = [](const Context& ctx, const session::Deps& deps, const std::string& project, const std::string& app,
                  int input, const exec::InputEnding& ending, const std::vector<std::string>& words,
                  std::ostream& out) {
      // The empty replica name leaves the choice open; if the platform then asks for one, the
      // error passes to the caller.
      auto client = connectApp(ctx, deps, project, app, "");
      DiscardStream err;
      return exec::run(ctx, *client, words, input, out, err, ending);
    };

}  // namespace vorn::cmd
