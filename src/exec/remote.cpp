#include "exec/remote.h"

#include "base/context_watch.h"
#include "exec/quote.h"
#include "exec/remote_session.h"

namespace vorn::exec {

namespace {

// Runs a session under the context: its end ends the connection (a
// blocking libssh call then returns, and the session loop sees the
// connection gone), and a session that failed after it ended reports the
// context's error, so that an interruption says so.
template <class F>
int underContext(const Context& ctx, SshClient& client, F&& session) {
  ContextWatch watch(ctx, [&ctx, &client] { client.abort(contextError(ctx)); });
  try {
    return session();
  } catch (...) {
    if (ctx.done()) throw contextError(ctx);
    throw;
  }
}

// Runs f when the scope ends.
template <class F>
class AtExit {
 public:
  explicit AtExit(F f) : f_(std::move(f)) {}
  ~AtExit() { f_(); }
  AtExit(const AtExit&) = delete;
  AtExit& operator=(const AtExit&) = delete;

 private:
  F f_;
};

}  // namespace

int run(const Context& ctx, SshClient& client, const std::vector<std::string>& words, int input, std::ostream& out,
        std::ostream& err, const InputEnding& ending) {
  std::string command = withStep("start command", [&] { return quote(words); });
  return underContext(ctx, client, [&] {
    RemoteSession session(client);
    session.setOutput(out, err);
    session.setInput(input, ending);
    withStep("start command", [&] { session.startCommand(command); });
    return wait(ctx, session);
  });
}

int console(const Context& ctx, SshClient& client, Terminal& terminal, const std::string& terminalType, int input,
            const std::optional<std::vector<std::string>>& words, std::ostream& out) {
  std::optional<std::string> command;
  if (words && !words->empty()) {
    command = withStep("start " + words->front(), [&] { return quote(*words); });
  }
  return underContext(ctx, client, [&] {
    RemoteSession session(client);
    console::Size size = withStep("terminal size", [&] { return terminal.size(); });
    withStep("request pty", [&] { session.requestPty(terminalType, size); });
    // One stream for both: the session loop writes from one thread, so the
    // two never interleave within a write.
    session.setOutput(out, out);
    session.setInput(input);

    AtExit restore(withStep("terminal raw mode", [&] { return terminal.makeRaw(); }));
    if (command) {
      withStep("start " + words->front(), [&] { session.startCommand(*command); });
    } else {
      withStep("start shell (the image may have no shell, use exec instead)", [&] { session.startShell(); });
    }

    // Stops the size polling when the session ends, before the console
    // mode is restored and the session closed.
    Context sessionCtx = ctx.withCancel();
    AtExit stopPolling([&] { sessionCtx.cancel(); });
    std::unique_ptr<SizeChanges> changes = terminal.resizes(sessionCtx);
    session.forwardSizes(*changes, [&terminal] { return terminal.size(); });
    return wait(ctx, session);
  });
}

}  // namespace vorn::exec
