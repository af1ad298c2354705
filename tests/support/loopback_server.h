#pragma once

// A TCP server on 127.0.0.1 with a port the OS picked, serving each
// connection with a coroutine on one I/O thread. Shared by the test peers
// that speak through Asio.

#include <utility>  // before Asio, whose awaitable needs std::exchange

#include <functional>
#include <thread>

#include <boost/asio.hpp>

namespace vorn::testing {

namespace net = boost::asio;
using tcp = net::ip::tcp;
// The completion token of the peers' coroutines.
inline constexpr auto use = net::use_awaitable;

class LoopbackServer {
 public:
  using Handler = std::function<net::awaitable<void>(tcp::socket)>;

  explicit LoopbackServer(Handler handler);
  // Stops serving; connections still open are dropped.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  net::io_context& io() { return io_; }

 private:
  net::awaitable<void> acceptLoop();

  Handler handler_;
  net::io_context io_;
  tcp::acceptor acceptor_{io_};
  int port_ = 0;
  std::thread thread_;
};

}  // namespace vorn::testing
