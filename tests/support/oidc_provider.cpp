/*
 * Runs the sign-in server as a node child process and exchanges data with it through its output
 * and two files. The constructor waits for the server's first line, which carries the port that
 * signInDevice later needs. One file brings the server's events back as JSON lines, read afresh
 * from the start on each call. The other hands the server an access token for renewals, and
 * whether it exists is the switch.
 */
#include "support/oidc_provider.h"

#include <filesystem>

#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "support/eventually.h"
#include "support/system_programs.h"

namespace vorn::testing {

namespace {

constexpr std::string_view kListening = "listening on port ";

// Node started with nothing of the test's environment.
std::vector<std::string> nodeEnvironment() { return {std::string("PATH=") + systemPath}; }

std::string findNode() {
  auto node = systemProgram("node");
  if (!node) throw std::runtime_error(std::string("the sign-in server needs node, which is not in ") + systemPath);
  return *node;
}

}  // namespace

OidcProvider::OidcProvider(const std::string& packageDir, const std::string& host, const std::string& clientID)
    : packageDir_(packageDir), node_(findNode()), tls_(host) {
  // Checked before the server starts, so that a missing package is reported with the way to
  // install it and not as a failed start.
  if (!files::exists(packageDir_ + "/node_modules/oidc-provider/package.json")) {
    throw std::runtime_error("oidc-provider is not installed in " + packageDir_ +
                             ": the test fixture oidc_provider_install installs it with npm ci "
                             "(ctest runs it before the tests that need it)");
  }
  // Created empty before the server runs, so events can read it even when nothing has happened
  // yet.
  std::string events = dir_.write("events.jsonl", "");
  server_ = std::make_unique<PipedProcess>(
      node_,
      std::vector<std::string>{packageDir_ + "/sign_in_server.mjs", host, clientID, tls_.server().certificateFile,
                               tls_.server().keyFile, events, dir_.file("renewal-access-token")},
      nodeEnvironment(), packageDir_);
  // Waiting for the line's end and not just its beginning makes sure the port number is whole. The
  // wait also ends early once both output pipes have closed, so a server that dies at once does
  // not use up the limit.
  if (!server_->waitForOutput("\n", waitLimit)) {
    throw std::runtime_error("the sign-in server did not start: " + server_->out() + server_->err());
  }
  std::string said = server_->out();
  if (!said.starts_with(kListening)) throw std::runtime_error("the sign-in server did not start: " + said);
  // From "listening on port 4321\n" this reads 4321, as stoi stops at the newline.
  port_ = std::stoi(said.substr(kListening.size()));
}

std::vector<SignInEvent> OidcProvider::events() const {
  std::vector<SignInEvent> events;
  std::istringstream lines(dir_.read("events.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    auto event = nlohmann::json::parse(line);
    // Fields that an event does not carry become empty strings, while a line that is not JSON
    // throws.
    events.push_back({event.value("event", ""), event.value("token", ""), event.value("grant", ""),
                      event.value("grant_type", ""), event.value("error", "")});
  }
  return events;
}

std::vector<SignInEvent> OidcProvider::events(std::string_view name) const {
  std::vector<SignInEvent> named;
  for (auto& event : events()) {
    // The list belongs to this call alone, so its entries can be moved out.
    if (event.name == name) named.push_back(std::move(event));
  }
  return named;
}

void OidcProvider::answerRenewalsWith(const std::optional<std::string>& accessToken) const {
  if (accessToken) {
    dir_.write("renewal-access-token", *accessToken);
  } else {
    // Removing a file that is not there is no error, so this may be called without a token set
    // before. An empty token is different from none: it still writes the file.
    std::filesystem::remove(dir_.file("renewal-access-token"));
  }
}

void OidcProvider::signInDevice(const std::string& verificationUri, const std::string& userCode) const {
  process::Spec spec{.program = node_,
                     .args = {packageDir_ + "/sign_in_user.mjs", "127.0.0.1:" + std::to_string(port_), caFile(),
                              verificationUri, userCode},
                     .environment = nodeEnvironment(),
                     .nullInput = true,
                     .stdoutMode = process::Output::capture,
                     .stderrMode = process::Output::capture};
  // The script runs to its end within the limit, with no input to wait for, and its error output
  // goes into the exception.
  auto result = process::run(Context().withTimeout(waitLimit), spec);
  if (!result.success()) {
    throw std::runtime_error("the person signing in gave up (" + result.failureText() + "): " + result.err);
  }
}

}  // namespace vorn::testing
