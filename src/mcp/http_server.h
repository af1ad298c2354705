#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "base/context.h"
#include "mcp/http_handler.h"
#include "mcp/http_limits.h"
#include "mcp/room_budget.h"

namespace vorn::mcp {

// The time by which the server's policies judge what they weigh, such as
// how long a connection has been idle; a test's may run ahead of the
// steady clock, never behind it.
using PolicyClock = std::function<std::chrono::steady_clock::time_point()>;

// The tool server's HTTP endpoint: POST /mcp through the handler, and
// /healthz answering "ok" to any method. Connections are served by a few
// I/O threads, so idle ones hold none, and everything but a tool call is
// answered there; each tool call runs on a thread of its own and is
// cancelled when its client goes away. No request ends more than its own
// connection. A body past the small size is read on only for a bearer token
// the platform accepts (asked once a minute for each token, checks past
// those running waiting their turn among the peer addresses: 401 for one it
// refuses, 503 when it cannot say in time) and once the request memory has
// room for it within the share of who pays: the organisation the platform
// named for the token, or for one scoped to projects that of its projects
// once looked up apart, else the address it came from; a head past its
// allowance a step at a time as it grows. One that waits for room until
// its deadline, or a head that holds room and cannot grow at once, is
// answered 503. While a request waits for its check or for room its socket
// is watched, with no descriptor of its own: a peer that leaves ends it at
// once and withdraws its ask, so that nothing is held for a caller that has
// gone and no check is sent for one; a check already sent runs to its end,
// so that the platform never works on more checks than the server runs. A
// connection that closes after a reply first reads on for a moment what its
// peer still sends, so that the peer can read the reply.
class HttpServer {
 public:
  explicit HttpServer(HTTPHandler handler, HttpTimeouts timeouts = {},
                      std::shared_ptr<RoomBudget> requestMemory = std::make_shared<RoomBudget>(kRequestMemoryBytes,
                                                                                               kSpareBodyShares),
                      std::shared_ptr<RoomBudget> connectionSlots = std::make_shared<RoomBudget>(kMaxConnections),
                      PolicyClock policyClock = std::chrono::steady_clock::now);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Opens the listener on "host:port", "[v6 address]:port" or ":port" (every
  // address); port 0 lets the system choose. Throws when it cannot, and for
  // a port that is not a number from 0 to 65535.
  void listen(std::string_view address);
  // The port the listener is bound to.
  int port() const;

  // Serves until the context ends, then stops taking connections, closes
  // those that wait for a request, answers those that wait for their check
  // 503 (closing them, so that their clients can go elsewhere), lets the
  // requests in flight finish and answers them, and after the shutdown span,
  // or once `hurry` ends, closes what is left at once and cancels the calls
  // still running, returning when they have ended.
  // Throws when the listener failed.
  void serve(const Context& ctx, const Context& hurry = Context());

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::mcp
