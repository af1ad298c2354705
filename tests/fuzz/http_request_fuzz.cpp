// Bytes that a client sends to the tool server over HTTP: heads, bodies,
// several requests on one connection. The real server listens on loopback
// for the whole run; each input goes over a new connection, which the
// server must close soon after the client has ended its side.

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <thread>

#include "fuzz/echo_tools.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/loopback_exchange.h"
#include "mcp/bearer_checks.h"
#include "mcp/http_server.h"

namespace {

using namespace std::chrono_literals;
using namespace vorn::mcp;

// Short phases, so that no input can hold a connection for long; the
// client's limit is well above all of them.
constexpr HttpTimeouts kTimeouts{.readHeader = 2s, .read = 2s, .write = 2s, .idle = 2s, .shutdown = 2s};
constexpr auto kCloseLimit = 15s;

class ServingOnLoopback {
 public:
  ServingOnLoopback() : server_(handler(), kTimeouts) {
    // OpenSSL starts up on the first thread to use it, and keeps that
    // thread's error state: on this one, which lives to the end, rather
    // than on an event loop's, which the leak check would find gone.
    tokenDigest("");
    server_.listen("127.0.0.1:0");
    serving_ = std::thread([this] {
      try {
        server_.serve(ctx_);
      } catch (const vorn::Error&) {
        // A listener that failed leaves the inputs unanswered, which they tell.
      }
    });
  }
  ~ServingOnLoopback() {
    ctx_.cancel();
    serving_.join();
  }

  int port() const { return server_.port(); }

 private:
  static HTTPHandler handler() {
    return HTTPHandler(
        vorn::fuzz::echoToolServer(),
        [](const HttpRequest& request) {
          bearerToken(request);
          return vorn::fuzz::echoToolServer();
        },
        {"https://app.example"},
        // Any token passes, so that bodies of every size are read.
        [](const vorn::Context&, const std::string&) { return BearerStanding::accepted; });
  }

  vorn::Context ctx_ = vorn::Context().withCancel();
  HttpServer server_;
  std::thread serving_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServingOnLoopback serving;
  bool closed = false;
  try {
    closed = vorn::fuzz::exchangeOnce(serving.port(), vorn::fuzz::text(data, size), kCloseLimit);
  } catch (const std::system_error& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    vorn::fuzz::broken("the server takes each connection in time");
  }
  if (!closed) vorn::fuzz::broken("the server closes a connection whose client has ended its side");
  return 0;
}
