#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "base/context.h"
#include "mcp/body_pace.h"
#include "mcp/http_handler.h"
#include "mcp/room_budget.h"

namespace vorn::mcp {

// Each phase of a request has one deadline: the head must have arrived
// readHeader after the request's first byte, the whole request read after
// it, the reply written write after the head was read. A new connection
// waits readHeader for its first request to begin, a kept-alive one idle
// for its next; a shutdown gives open requests the last span. While its
// body is read, a request must keep the body's pace, or it is answered 408.
// The check of a bearer token takes at most `check` from when it was asked,
// its wait for a turn included, and a request waits no longer for it.
struct HttpTimeouts {
  std::chrono::milliseconds readHeader = std::chrono::seconds(10);
  std::chrono::milliseconds read = std::chrono::seconds(30);
  std::chrono::milliseconds check = std::chrono::seconds(10);
  std::chrono::milliseconds write = std::chrono::seconds(120);
  std::chrono::milliseconds idle = std::chrono::seconds(120);
  std::chrono::milliseconds shutdown = std::chrono::seconds(5);
  BodyPaceRule bodyPace;
};

// The time by which the server's policies judge what they weigh, such as
// how long a connection has been idle; a test's may run ahead of the
// steady clock, never behind it.
using PolicyClock = std::function<std::chrono::steady_clock::time_point()>;

// What the requests being read on all connections of a server hold at once
// past their allowances, bodies and large heads: 64 of the largest bodies.
inline constexpr size_t kRequestMemoryBytes = 256 << 20;
// The shares of the request memory kept beside those of the organisations
// whose bodies hold room (see RoomBudget): one alone holds a quarter of it
// unless as much stays free for others, and each more shrinks every share.
inline constexpr size_t kSpareBodyShares = 3;
// What a request's head may hold without room in the request memory; real
// heads are under 8 KiB. Past it a head takes room a step at a time, as it
// grows.
inline constexpr size_t kHeadAllowanceBytes = 16 << 10;
inline constexpr size_t kHeadStepBytes = 64 << 10;
// A body up to this size is read without room in the request memory, so
// that the small requests most are never wait behind large ones. A larger
// one is read only for a bearer token the platform accepts.
inline constexpr size_t kSmallBodyBytes = 64 << 10;
// The connections a server holds at once. At the cap it closes one to take
// in a new one it has accepted (see connectionToClose); while each has a
// request in flight, that one waits, and others wait in the listen queue. Without room in the request memory
// each holds at most its head allowance, a small body, a read buffer of two
// reads and its own state, under 128 KiB, so 2048 of them hold under
// 256 MiB beside the request memory's 256.
inline constexpr size_t kMaxConnections = 2048;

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
// is watched: a peer that leaves ends it at once and withdraws its ask, so
// that nothing is checked or held for a caller that has gone. A connection
// that closes after a reply first reads on for a moment what its peer still
// sends, so that the peer can read the reply.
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
