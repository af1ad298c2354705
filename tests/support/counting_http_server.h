#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vorn::testing {

// How the server ends one reply.
enum class ReplyEnd {
  keepAlive,  // whole, the connection left open for the next request
  close,      // whole, with "Connection: close", then the connection closed
  drop,       // whole, then the connection closed unannounced, as a server's idle time-out does
  cutOff,     // the body announced one byte longer than sent, then silence until the client goes
};

// An HTTP/1.1 server on 127.0.0.1 that answers every request with 200 and
// one JSON body, and counts the connections it accepted: for tests of
// connection reuse, which the fake platform cannot see. It may hold its
// replies, as a busy platform does, counting the requests it works on: read
// and not yet answered, whether their clients still wait or not.
class CountingHttpServer {
 public:
  explicit CountingHttpServer(std::string body = "{}");
  ~CountingHttpServer();
  CountingHttpServer(const CountingHttpServer&) = delete;
  CountingHttpServer& operator=(const CountingHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  // How the next replies end, in turn; keepAlive after them.
  void endNextReplies(std::vector<ReplyEnd> ends);
  // From now on, replies wait until they are released.
  void holdReplies();
  // The reply held longest goes out.
  void releaseOne();
  // Every reply goes out at once, now and from now on.
  void releaseAll();
  int connections() const;
  int requests() const;
  int inFlight() const;
  // The most requests in flight at once so far.
  int mostInFlight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::testing
