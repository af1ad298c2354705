/*
 * Drives dial against a WsBridge that plays the gateway, with the test holding the descriptor that
 * the SSH side would hold. Bytes the bridge sends come out of that descriptor as one stream, and
 * bytes written to it reach the bridge as messages. Each test sets the bridge's behaviour in its
 * options before dialling, then checks the stream, failure() or the text of the Error that dial
 * threw. What the gateway saw is read back from bridge.connections().
 */
#include "exec/ws_conn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

#include "support/connect_proxy.h"
#include "support/eventually.h"
#include "support/scoped_env.h"
#include "support/test_tls.h"
#include "support/ws_bridge.h"

namespace vorn::exec {
namespace {

using testing::WsBridge;
using testing::WsBridgeOptions;
using testing::WsMessage;

// What the SSH side reads until end of file; bounded.
std::string readToEnd(int fd) {
  // The string lives outside the retried lambda, so bytes gathered in one try are kept for the
  // next. Polling with a zero timeout before each read keeps read from blocking, which would
  // defeat the bound. A read error counts as an end just like end of file.
  std::string data;
  bool ended = testing::eventually([&] {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      char buffer[65536];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return true;
      data.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
  });
  if (!ended) ADD_FAILURE() << "no end of stream";
  return data;
}

// Turns the outcome into text that a test can compare. parseGatewayUrl runs inside the try, so a
// refused URL and a failed dial are reported alike. A dial that succeeds gives "no error", which
// matches no expected message, and its connection is dropped at once.
std::string dialError(const Context& ctx, const std::string& url, const std::string& ticket = "test-ticket",
                      DialLimits limits = {}) {
  try {
    dial(ctx, parseGatewayUrl(url), ticket, limits);
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

TEST(WsConn, ReadsMessagePayloadsAsOneStreamUntilTheGatewayCloses) {
  struct Case {
    const char* name;
    std::vector<WsMessage> sent;
    std::string stream;
    std::string failure;  // empty: the stream ended normally
  };
  // Codes 1000 and 1001 end the stream without a failure, 1011 with one. The empty message between
  // "ab" and "cd" must neither add bytes nor look like an end. After a text message nothing more
  // is delivered, so the "cd" behind it stays out of the stream.
  const Case cases[] = {
      {"normal closure", {WsMessage::binary("ab"), WsMessage::binary(""), WsMessage::binary("cd"), WsMessage::close(1000)},
       "abcd", ""},
      {"going away", {WsMessage::binary("ab"), WsMessage::close(1001)}, "ab", ""},
      {"internal error", {WsMessage::binary("ab"), WsMessage::close(1011)}, "ab",
       "exec gateway closed the connection with code 1011"},
      {"text message", {WsMessage::binary("ab"), WsMessage::text("x"), WsMessage::binary("cd")}, "ab",
       "exec gateway sent a non-binary message"},
      {"text message that is not UTF-8", {WsMessage::binary("ab"), WsMessage::text("\xff"), WsMessage::binary("cd")},
       "ab", "exec gateway sent a non-binary message"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WsBridge bridge(WsBridgeOptions{.opening = c.sent});
    auto conn = dial(Context(), parseGatewayUrl(bridge.url()), "test-ticket");
    int sshEnd = conn->takeSshEnd();
    EXPECT_EQ(readToEnd(sshEnd), c.stream);
    // Asked only after the stream has ended, when the reason for the end is settled. A null
    // failure stands for a normal end and is compared as the empty string.
    auto failure = conn->failure();
    EXPECT_EQ(failure ? failure->message() : "", c.failure);
    ::close(sshEnd);
  }
}

TEST(WsConn, SendsWritesAsUnfragmentedBinaryMessagesOfAtMost32KiBThenClosesNormally) {
  WsBridge bridge(WsBridgeOptions{.ticket = "secret ticket"});
  auto conn = dial(Context(), parseGatewayUrl(bridge.url()), "secret ticket");
  int sshEnd = conn->takeSshEnd();
  std::string data(100000, '\0');
  // The factor 7 runs through all 256 byte values in each block of 256, and i / 256 shifts each
  // block by one: byte 0 is 0, byte 256 is 1793 mod 256 = 1. Neighbouring blocks therefore differ,
  // and a lost or swapped piece shows in the final comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 256);
  // 100000 bytes are more than three messages of 32768 can hold (98304), so at least four must
  // arrive.
  ASSERT_EQ(::write(sshEnd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(sshEnd);
  conn->close();

  // The close message is the last to arrive, so once it is recorded the data before it is
  // complete. The assertion also guards the [0] and back() below, which need a connection and a
  // message.
  ASSERT_TRUE(bridge.waitFor([](const auto& seen) {
    return seen.size() == 1 && !seen[0].received.empty() && seen[0].received.back().kind == WsMessage::Kind::close;
  }));
  auto seen = bridge.connections()[0];
  EXPECT_EQ(seen.authorization, "Bearer secret ticket");
  EXPECT_EQ(seen.host, "127.0.0.1:" + std::to_string(bridge.port()));
  EXPECT_EQ(seen.received.back().closeCode, 1000);
  // Takes off the close message, so that the loop sees data messages only.
  seen.received.pop_back();
  std::string arrived;
  for (const WsMessage& message : seen.received) {
    EXPECT_EQ(message.kind, WsMessage::Kind::binary);
    EXPECT_LE(message.data.size(), 32768u);
    EXPECT_FALSE(message.data.empty());
    EXPECT_EQ(message.frames, 1) << "a message of " << message.data.size() << " bytes";
    arrived += message.data;
  }
  EXPECT_EQ(arrived, data);
}

TEST(WsConn, HandshakeFailuresSayWhatTheGatewayAnswered) {
  struct Case {
    const char* name;
    WsBridgeOptions bridge;
    std::string ticket;
    std::string error;
  };
  const Case cases[] = {
      {"forbidden", {.refuseStatus = 403}, "test-ticket", "exec gateway refused the connection: HTTP 403"},
      {"wrong ticket", {}, "stale", "exec gateway refused the connection: HTTP 401"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WsBridge bridge(c.bridge);
    EXPECT_EQ(dialError(Context(), bridge.url(), c.ticket), c.error);
  }
  // The scheme is refused before any connection is tried: the message names the scheme and not a
  // failure to reach port 1.
  EXPECT_EQ(dialError(Context(), "http://127.0.0.1:1/exec"),
            "connect to exec gateway: unsupported scheme \"http\" (expected ws or wss)");
  // The temporary bridge is gone at the end of this statement, which leaves a port number that was
  // just in use and has no listener now.
  int closedPort = WsBridge(WsBridgeOptions{}).port();
  EXPECT_EQ(dialError(Context(), "ws://127.0.0.1:" + std::to_string(closedPort) + "/exec"),
            "connect to exec gateway: connect to 127.0.0.1:" + std::to_string(closedPort) + ": Connection refused");
}

TEST(WsConn, AGatewayThatNeverAnswersIsGivenUp) {
  WsBridge bridge(WsBridgeOptions{.neverAnswer = true});
  Context cancelled = Context().withCancel();
  // Cancels only once the bridge has seen the connection, so that the cancellation meets a dial
  // waiting for its answer and not one that has yet to start.
  std::thread canceller([&] {
    bridge.waitFor([](const auto& seen) { return !seen.empty(); });
    cancelled.cancel();
  });
  EXPECT_EQ(dialError(cancelled, bridge.url()), "connect to exec gateway: context canceled");
  canceller.join();
  // A fresh context, so only the handshake limit can end this dial; its 200 ms appear as 0.2
  // seconds in the message.
  EXPECT_EQ(dialError(Context(), bridge.url(), "test-ticket", {.handshake = std::chrono::milliseconds(200)}),
            "connect to exec gateway: no answer within 0.2 seconds");
}

TEST(WsConn, WssChecksTheGatewaysCertificateAndName) {
  testing::TestTls tls;
  WsBridge bridge(WsBridgeOptions{.opening = {WsMessage::close(1000)}, .tls = tls.server()});
  testing::ScopedEnv env;
  env.set("SSL_CERT_FILE", tls.caFile());

  auto conn = dial(Context(), parseGatewayUrl(bridge.url("localhost")), "test-ticket");
  int sshEnd = conn->takeSshEnd();
  EXPECT_EQ(readToEnd(sshEnd), "");
  EXPECT_EQ(conn->failure(), nullptr);
  ::close(sshEnd);

  // The certificate names localhost only.
  EXPECT_EQ(dialError(Context(), bridge.url("127.0.0.1")),
            "connect to exec gateway: TLS handshake: certificate verify failed: IP address mismatch");
  // One condition fails at a time. Above, the authority was trusted and only the name was wrong;
  // here the name is right again and only the trust is missing.
  env.unset("SSL_CERT_FILE");
  EXPECT_EQ(dialError(Context(), bridge.url("localhost")),
            "connect to exec gateway: TLS handshake: certificate verify failed: unable to get local issuer certificate");
}

TEST(WsConn, GoesThroughTheProxyThatTheEnvironmentNames) {
  WsBridge bridge(WsBridgeOptions{.opening = {WsMessage::close(1000)}});
  // The proxy leads to the bridge's port. The name gateway.test does not resolve, as the no_proxy
  // case shows, so a connection to it can only have come through the proxy.
  testing::ConnectProxy proxy(bridge.port());
  std::string port = std::to_string(bridge.port());
  std::string proxyWithUser = "http://agent:p%40ss@" + proxy.url().substr(7);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::string host;
    std::string error;  // the error's beginning; empty: connected
    bool proxied;
  };
  // In the loopback case the proxy address is port 1, where a connection would fail, so success
  // shows that the proxy was passed over. The no_proxy entry ".test" matches gateway.test by its
  // suffix.
  const Case cases[] = {
      {"http_proxy with credentials", {{"http_proxy", proxyWithUser}}, "gateway.test", "", true},
      {"all_proxy", {{"ALL_PROXY", proxy.url()}}, "gateway.test", "", true},
      {"no_proxy", {{"http_proxy", proxy.url()}, {"no_proxy", "example.com,.test"}}, "gateway.test",
       "connect to exec gateway: resolve gateway.test: ", false},
      {"loopback is never proxied", {{"http_proxy", "http://127.0.0.1:1"}}, "127.0.0.1", "", false},
      {"only http proxies", {{"http_proxy", "socks5://127.0.0.1:1"}}, "gateway.test",
       "connect to exec gateway: proxy from the environment: scheme \"socks5\" is not supported, only http", false},
  };
  std::size_t proxiedBefore = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedEnv env;
    // Clears what the machine running the test may have set, since a stray no_proxy or all_proxy
    // would change the route a case takes.
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"}) {
      env.unset(name);
    }
    for (const auto& [name, value] : c.env) env.set(name, value);
    std::string url = "ws://" + c.host + ":" + port + "/exec";
    if (c.error.empty()) {
      auto conn = dial(Context(), parseGatewayUrl(url), "test-ticket");
      int sshEnd = conn->takeSshEnd();
      EXPECT_EQ(readToEnd(sshEnd), "");
      ::close(sshEnd);
    } else {
      // Only the beginning is compared, because the text after "resolve gateway.test: " comes from
      // the system's resolver.
      EXPECT_THAT(dialError(Context(), url), ::testing::StartsWith(c.error));
    }
    auto requests = proxy.requests();
    // One proxy serves all cases and its list keeps growing, so each case is judged by the
    // increase: the totals after the five cases are 1, 2, 2, 2 and 2.
    ASSERT_EQ(requests.size(), proxiedBefore + (c.proxied ? 1 : 0));
    if (c.proxied) {
      EXPECT_EQ(requests.back().target, c.host + ":" + port);
      // The gateway must see its own name in the Host header, not the proxy's address.
      EXPECT_EQ(bridge.connections().back().host, c.host + ":" + port);
    }
    proxiedBefore = requests.size();
  }
  EXPECT_EQ(proxy.requests().front().authorization, "Basic YWdlbnQ6cEBzcw==");  // agent:p@ss
}

}  // namespace
}  // namespace vorn::exec
