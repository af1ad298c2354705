/*
 * Accepts connections in one coroutine and runs the handler for each in another, all on the single
 * thread that runs io_.
 */
#include "support/loopback_server.h"

namespace vorn::testing {

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
  tcp::endpoint endpoint(net::ip::address_v4::loopback(), 0);
  acceptor_.open(endpoint.protocol());
  acceptor_.bind(endpoint);
  acceptor_.listen();
  // Port 0 lets the system choose, so the real number is known only after the bind.
  port_ = acceptor_.local_endpoint().port();
  // Spawned before the thread starts, since run returns at once when it has no work.
  net::co_spawn(io_, acceptLoop(), net::detached);
  thread_ = std::thread([this] { io_.run(); });
}

LoopbackServer::~LoopbackServer() {
  io_.stop();
  thread_.join();
}

net::awaitable<void> LoopbackServer::acceptLoop() {
  for (;;) {
    boost::system::error_code ec;
    tcp::socket socket = co_await acceptor_.async_accept(net::redirect_error(net::use_awaitable, ec));
    if (ec) co_return;
    net::co_spawn(io_, handler_(std::move(socket)), net::detached);
  }
}

}  // namespace vorn::testing
