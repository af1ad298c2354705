/*
 * Plays an HTTP proxy for tests: a connection has its request header read and recorded, is joined
 * to the target port on loopback, gets a 200 answer, and then has its bytes copied both ways. With
 * a TLS identity, a server handshake follows the answer and the copying runs between the decrypted
 * stream and the plain target. The server reaches Impl through a bare pointer, so the settings are
 * in place before the server is made, and the server goes first at the end.
 */
#include "support/connect_proxy.h"

#include "support/loopback_server.h"

#include <array>
#include <mutex>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vorn::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = net::ssl;
using boost::system::error_code;

namespace {

using TlsStream = ssl::stream<tcp::socket>;

tcp::socket& plainSocket(tcp::socket& socket) { return socket; }
tcp::socket& plainSocket(TlsStream& stream) { return stream.next_layer(); }

// Copies one direction until a read or write fails; the peer's end of stream counts as such a
// failure. The shared pointers keep both ends alive while the opposite direction still uses them.
template <class From, class To>
net::awaitable<void> carry(std::shared_ptr<From> from, std::shared_ptr<To> to) {
  std::array<char, 65536> buffer;
  error_code ec;
  for (;;) {
    std::size_t n = co_await from->async_read_some(net::buffer(buffer), net::redirect_error(use, ec));
    if (ec) break;
    co_await net::async_write(*to, net::buffer(buffer.data(), n), net::redirect_error(use, ec));
    if (ec) break;
  }
  // Only the sending side is closed: the receiver learns that no more comes, while the opposite
  // direction can still deliver its remaining bytes.
  plainSocket(*to).shutdown(tcp::socket::shutdown_send, ec);
}

template <class Client>
net::awaitable<void> carryBothWays(std::shared_ptr<Client> client, std::shared_ptr<tcp::socket> target) {
  net::co_spawn(co_await net::this_coro::executor, carry(client, target), net::detached);
  co_await carry(target, client);
}

}  // namespace

struct ConnectProxy::Impl {
  int targetPort = 0;
  std::optional<ssl::context> tls;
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
    if (!tls) {
      co_await carryBothWays(client, target);
      co_return;
    }
    // The client begins TLS only after it has read the 200, so the plain answer goes first. The
    // socket moves into the TLS stream, and from here on only secured may be used.
    auto secured = std::make_shared<TlsStream>(std::move(*client), *tls);
    co_await secured->async_handshake(ssl::stream_base::server, use);
    co_await carryBothWays(secured, target);
  }
};

ConnectProxy::ConnectProxy(int targetPort, std::optional<TlsIdentity> identity) : impl_(std::make_unique<Impl>()) {
  impl_->targetPort = targetPort;
  if (identity) {
    impl_->tls.emplace(ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(identity->certificateFile);
    impl_->tls->use_private_key_file(identity->keyFile, ssl::context::pem);
  }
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
