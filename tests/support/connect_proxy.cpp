#include "support/connect_proxy.h"

#include "support/loopback_server.h"

#include <array>
#include <mutex>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vorn::testing {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {

net::awaitable<void> carry(std::shared_ptr<tcp::socket> from, std::shared_ptr<tcp::socket> to) {
  std::array<char, 65536> buffer;
  error_code ec;
  for (;;) {
    std::size_t n = co_await from->async_read_some(net::buffer(buffer), net::redirect_error(use, ec));
    if (ec) break;
    co_await net::async_write(*to, net::buffer(buffer.data(), n), net::redirect_error(use, ec));
    if (ec) break;
  }
  to->shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

struct ConnectProxy::Impl {
  int targetPort = 0;
  mutable std::mutex mutex;
  std::vector<ProxiedRequest> requests;
  std::unique_ptr<LoopbackServer> server;  // last: stopped first

  net::awaitable<void> serve(tcp::socket socket) {
    auto client = std::make_shared<tcp::socket>(std::move(socket));
    beast::flat_buffer buffer;
    http::request_parser<http::empty_body> parser;
    co_await http::async_read_header(*client, buffer, parser, use);
    const auto& request = parser.get();
    {
      std::lock_guard lock(mutex);
      requests.push_back({std::string(request.target()), std::string(request[http::field::proxy_authorization])});
    }
    auto target = std::make_shared<tcp::socket>(co_await net::this_coro::executor);
    co_await target->async_connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(targetPort)}, use);
    std::string answer = "HTTP/1.1 200 Connection established\r\n\r\n";
    co_await net::async_write(*client, net::buffer(answer), use);
    net::co_spawn(co_await net::this_coro::executor, carry(client, target), net::detached);
    co_await carry(target, client);
  }
};

ConnectProxy::ConnectProxy(int targetPort) : impl_(std::make_unique<Impl>()) {
  impl_->targetPort = targetPort;
  impl_->server = std::make_unique<LoopbackServer>(
      [impl = impl_.get()](tcp::socket socket) { return impl->serve(std::move(socket)); });
}

ConnectProxy::~ConnectProxy() { impl_->server.reset(); }

std::string ConnectProxy::url() const { return "http://127.0.0.1:" + std::to_string(impl_->server->port()); }

std::vector<ProxiedRequest> ConnectProxy::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace vorn::testing
