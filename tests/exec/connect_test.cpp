/*
 * Drives connect() against a live sshd behind a WebSocket bridge and checks which sessions work
 * and how the others fail. The issue function passed to connect() receives the client's public key
 * and returns the gateway URL, certificate, host key and user to connect with. Tests cause a
 * failure by altering that answer, the sshd's configuration or what the bridge sends, then compare
 * the start of the error text, whose prefix tells the failing stage.
 */
#include "exec/ssh_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "exec/remote.h"
#include "support/guest.h"
#include "support/ssh_ca.h"

namespace vorn::exec {
namespace {

using ::testing::StartsWith;
using testing::Guest;
using testing::WsBridgeOptions;
using testing::WsMessage;

std::string connectError(const Context& ctx, const IssueFunction& issue) {
  // An unexpected success yields "no error", which matches none of the expected texts, so the
  // caller's comparison fails.
  try {
    connect(ctx, issue);
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

// The exit code of `true`, run on a fresh connection.
int runTrue(const IssueFunction& issue) {
  auto client = connect(Context(), issue);
  std::ostringstream out, err;
  return run(Context(), *client, {"true"}, noInput, out, err);
}

TEST(Connect, SignsInWithTheIssuedCertificateAndSendsTheKeyAsOneLine) {
  Guest guest;
  std::string sentKey;
  IssueFunction issue = [&](const Context& ctx, const std::string& publicKey) {
    // Captured by reference, so the key can be checked once the connection is over.
    sentKey = publicKey;
    return guest.issuer()(ctx, publicKey);
  };
  EXPECT_EQ(runTrue(issue), 0);
  // MatchesRegex must match the whole string, so a trailing line break or key comment would fail
  // here.
  EXPECT_THAT(sentKey, ::testing::MatchesRegex("ssh-ed25519 [A-Za-z0-9+/]+=*"));
}

TEST(Connect, TrustsExactlyTheIssuedHostKeyOfAnyType) {
  struct Case {
    const char* hostKeyType;
    std::vector<std::string> sshdConfig;
    bool connects;
  };
  const Case cases[] = {
      {"ecdsa", {}, true},
      {"rsa", {}, true},
      // RSA is offered with SHA-2 signatures only, never SHA-1 "ssh-rsa".
      {"rsa", {"HostKeyAlgorithms ssh-rsa"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hostKeyType) + (c.connects ? "" : " with SHA-1 only"));
    // The host key type and configuration are fixed when the sshd is built, so each case needs its
    // own guest.
    Guest guest({}, {.hostKeyType = c.hostKeyType, .config = c.sshdConfig});
    if (c.connects) {
      EXPECT_EQ(runTrue(guest.issuer()), 0);
    } else {
      EXPECT_THAT(connectError(Context(), guest.issuer()), StartsWith("ssh handshake: "));
    }
  }
}

TEST(Connect, RefusesWhatThePlatformOrTheGuestGotWrong) {
  Guest guest;
  testing::SshKeyPair otherKey;
  testing::SshKeyPair otherHost;
  const std::string& user = guest.sshd().user();
  struct Case {
    const char* name;
    // Runs on an otherwise valid session, so the one spoiled field is what causes the error.
    std::function<void(IssuedSession&)> change;
    std::string error;  // the beginning of the error
  };
  const Case cases[] = {
      {"plain key as certificate", [&](IssuedSession& s) { s.certificate = otherKey.publicKey(); },
       "session certificate is not an SSH certificate"},
      {"certificate of another key",
       [&](IssuedSession& s) { s.certificate = guest.sshd().ca().sign(otherKey.publicKey(), user); },
       "session certificate: "},
      {"garbled certificate", [](IssuedSession& s) { s.certificate = "ssh-ed25519-cert-v01@openssh.com AAAA"; },
       "parse session certificate: "},
      {"garbled host key", [](IssuedSession& s) { s.hostKey = "ssh-ed25519"; }, "parse guest host key: "},
      {"bad gateway url", [](IssuedSession& s) { s.gatewayUrl = "ws://exa mple/"; }, "parse gateway url: "},
      {"another host key", [&](IssuedSession& s) { s.hostKey = otherHost.publicKey(); },
       "ssh handshake: the guest presented a host key other than the one the platform issued"},
      {"certificate for another user", [](IssuedSession& s) { s.user = "nobody"; },
       "ssh handshake: the guest refused the session certificate"},
  };
  // One guest serves all cases, because a change touches only the session issued for that call.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(connectError(Context(), guest.issuer(c.change)), StartsWith(c.error));
  }
}

TEST(Connect, PassesTheIssueFunctionsErrorOnUnchanged) {
  // The return type is spelled out because a body that only throws would deduce void.
  IssueFunction issue = [](const Context&, const std::string&) -> IssuedSession { throw ExitCodeError(7); };
  try {
    connect(Context(), issue);
    FAIL() << "no error";
  } catch (const ExitCodeError& e) {
    EXPECT_EQ(e.code(), 7);
  }
}

TEST(Connect, NamesTheGatewaysFailureDuringTheSshHandshake) {
  struct Case {
    WsMessage sent;
    std::string error;
  };
  // Code 1011 is named in the error, while the normal closure 1000 gets a text without a number.
  const Case cases[] = {
      {WsMessage::close(1011), "ssh handshake: exec gateway closed the connection with code 1011"},
      {WsMessage::text("hello"), "ssh handshake: exec gateway sent a non-binary message"},
      {WsMessage::close(1000), "ssh handshake: the exec gateway closed the connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Guest guest(WsBridgeOptions{.opening = {c.sent}});
    EXPECT_THAT(connectError(Context(), guest.issuer()), StartsWith(c.error));
  }
}

TEST(Connect, AnEndedContextWinsOverTheHandshakeItInterrupted) {
  Guest guest;
  testing::WsBridge silent(WsBridgeOptions{});  // opens the WebSocket, never answers SSH
  Context ctx = Context().withCancel();
  // Waiting for the first message from the client puts the cancellation inside the handshake, not
  // before it.
  std::thread canceller([&] {
    silent.waitFor([](const auto& seen) { return !seen.empty() && !seen[0].received.empty(); });
    ctx.cancel();
  });
  // Compared in full: an "ssh handshake: " prefix would fail.
  EXPECT_EQ(connectError(ctx, guest.issuer([&](IssuedSession& s) { s.gatewayUrl = silent.url(); })),
            "context canceled");
  // The thread uses locals by reference and must be joined before they go.
  canceller.join();
}

}  // namespace
}  // namespace vorn::exec
