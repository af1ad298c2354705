#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "exec/gateway_url.h"

namespace vorn::exec {

// The WebSocket to the exec gateway as a byte stream. The SSH client reads
// and writes one end of a socket pair; a pump on a task of its own sends what
// it writes as binary messages of at most 32 KiB and passes on the payload of
// the messages that arrive, of any size, read piecewise (message boundaries
// mean nothing; empty messages are skipped). A close message with code 1000
// or 1001 ends the stream: the SSH side reads end of file. Any other close
// code, a text message, a broken connection or an expired deadline fails the
// stream: the SSH side reads end of file too, and failure() says why.
class WsConn {
 public:
  struct Impl;
  explicit WsConn(std::unique_ptr<Impl> impl);
  ~WsConn();
  WsConn(const WsConn&) = delete;
  WsConn& operator=(const WsConn&) = delete;

  // The SSH side's end of the socket pair; the caller takes it over and
  // closes it when done. -1 once taken.
  int takeSshEnd();

  // Fails the stream when the time comes; none clears the deadline.
  void setDeadline(std::optional<std::chrono::steady_clock::time_point> deadline);

  // Fails the stream at once with the reason, from any thread.
  void abort(const Error& reason);

  // Lets the pump send what the SSH side wrote before it closed its end,
  // then the close message (code 1000), then closes the network connection;
  // all of it within one second. Close the SSH end first.
  void close();

  // Why the stream failed; null when it has not.
  std::shared_ptr<const Error> failure() const;
  // Whether the gateway ended the stream with a normal close message.
  bool closedByGateway() const;

 private:
  std::unique_ptr<Impl> impl_;
};

struct DialLimits {
  // Bounds connecting, the proxy's tunnel, TLS and the WebSocket handshake
  // together.
  std::chrono::milliseconds handshake = std::chrono::seconds(15);
};

// Opens the WebSocket to the gateway with the ticket as bearer token,
// through the proxy that the environment names for the gateway's host (an
// HTTP proxy, reached with CONNECT), verifying a wss gateway's certificate
// and name. The context and the handshake limit bound the connection and
// the handshake. Throws "exec gateway refused the connection: HTTP <status>"
// when the gateway answered without switching protocols, else
// "connect to exec gateway: <cause>".
std::unique_ptr<WsConn> dial(const Context& ctx, const GatewayUrl& url, const std::string& ticket,
                             DialLimits limits = {});

}  // namespace vorn::exec
