/*
 * Signs a user in and creates accounts. Signing in either saves a given token at once or goes
 * through the device flow: start it, show the address and code, open the browser, poll until a
 * token arrives, save it. Signing up asks for its fields one after another, sends them in a single
 * request and stores no sign-in, so the user has to log in afterwards. The server addresses come
 * from build settings.
 */
#include "cmd/login/login.h"

#include <unistd.h>

#include <fmt/format.h>

#include "auth/token.h"
#include "base/console.h"
#include "base/display.h"
#include "base/error.h"
#include "base/process.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/families.h"
#include "cmd/shared/services.h"

namespace vorn::cmd {

namespace {

// The prompt ends without a line break, so it is flushed to be visible before the read blocks. An
// empty answer, the end of the input and a read error all come back as an empty string, and
// callers cannot tell them apart.
std::string ask(cli::Command& cmd, const char* prompt, int in) {
  cmd.out() << prompt << std::flush;
  // A read error or the end of the input gives what was read: nothing.
  try {
    return text::trimSpace(console::readLine(in, kMaxAnswer).value_or(""));
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

void openBrowser(const std::string& url) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) return;
  auto opener = findExecutable("xdg-open");
  if (!opener) return;
  // The opener's output is discarded so that its messages do not mix with the login text on the
  // terminal.
  startProcess({.program = *opener,
                .args = {url},
                .stdoutMode = process::Output::discard,
                .stderrMode = process::Output::discard});
}

void runLogin(cli::Command& cmd, const std::string& token, const auth::SignInServer& server) {
  std::ostream& out = cmd.out();
  // This comes before the check of the server, so a token can be stored even by a build that has
  // no sign-in server configured.
  if (!token.empty()) {
    auth::save(cmd.context(), auth::bearerToken(token));
    out << "Successfully logged in via token.\n";
    return;
  }
  if (!server.configured()) {
    throw Error(
        "binary is not configured — build with -DVORN_AUTH_DOMAIN and -DVORN_CLIENT_ID to set AuthDomain and ClientID");
  }
  auto flow = withStep("start device flow", [&] { return auth::startDeviceFlow(cmd.context(), server); });
  // The address and code are printed even though a browser is opened below, because openBrowser
  // gives up silently when there is no opener.
  out << fmt::format("\nOpen the following URL in your browser:\n\n  {}\n\n", text::visible(flow.verificationUri));
  out << fmt::format("Enter code: {}\n\n", text::visible(flow.userCode));
  out << "Waiting for authentication..." << std::endl;
  openBrowser(flow.verificationUriComplete);
  // Polling gets its own deadline, the lifetime of the code, since an expired code can no longer
  // be approved.
  Context deadline = cmd.context().withTimeout(flow.codeLifetime());
  auth::Token signedIn =
      auth::pollToken(deadline, server, flow.deviceCode, flow.interval.value_or(auth::WholeSeconds{}).count,
                      [&](const std::string& warning) { cmd.err() << warning << std::endl; });
  // Saving uses the command's own context and not the deadline, so a token that arrives just
  // before the code expires can still be stored.
  auth::save(cmd.context(), signedIn);
  out << "Successfully logged in.\n";
}

void runSignup(cli::Command& cmd, const std::string& serverURL, int in) {
  if (serverURL.empty()) throw Error("binary is not configured — build with -DVORN_SERVER_URL to set ServerURL");
  client::SignupRequest request;
  request.email = ask(cmd, "Email:    ", in);
  request.username = ask(cmd, "Username: ", in);
  request.orgName = ask(cmd, "Org name: ", in);
  cmd.out() << "Password: " << std::flush;
  // Unlike in ask, a failed read ends the signup here and does not turn into an empty password.
  try {
    request.password = text::trimSpace(console::readHiddenLine(in));
  } catch (...) {
    throw wrapCurrent("read password");
  }
  // The Enter that ends the hidden input is not echoed, so the line break is printed by hand.
  cmd.out() << "\n";
  request.inviteCode = ask(cmd, "Invite code: ", in);

  // The account does not exist yet, so the client is built with an empty token.
  client::Client client(serverURL, "", "", auth::Token{});
  auto created = withStep("signup", [&] { return client.signup(cmd.context(), request); });
  cmd.out() << "\nAccount created successfully.\n"
            << fmt::format("Org:     {} (ID: {})\n", text::visible(created.org.name), text::visible(created.org.id))
            << fmt::format("Project: {} (ID: {})\n", text::visible(created.project.name),
                           text::visible(created.project.id))
            << "\nRun 'vornctl login' to authenticate.\n";
}

// The flag parser fills the shared string after this function has returned, and the run callback
// keeps it alive and reads it.
std::unique_ptr<cli::Command> loginCmd() {
  auto token = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "login",
      .shortHelp = "Authenticate via device code flow or token",
      .run = [token](cli::Command& cmd, const cli::Args&) {
        runLogin(cmd, *token, auth::SignInServer::forDomain(build::AuthDomain, build::ClientID));
      },
  });
  cmd->flags().addText("token", 0, token.get(), "", "Authenticate using a personal access token");
  return cmd;
}

std::unique_ptr<cli::Command> signupCmd() {
  return cli::Command::make({
      .use = "signup",
      .shortHelp = "Create a new account",
      .run = [](cli::Command& cmd, const cli::Args&) { runSignup(cmd, std::string(build::ServerURL), STDIN_FILENO); },
  });
}

}  // namespace vorn::cmd
