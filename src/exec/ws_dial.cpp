/*
 * Opens the connection to the gateway and hands it over with its pump running. The calling thread
 * picks the proxy, builds the socket pair and stream, starts the I/O thread and then waits on a
 * promise, while a coroutine on that thread resolves, connects, tunnels, and runs TLS and the
 * WebSocket handshake. A time limit or ended context records its reason through fail(), which
 * closes the socket; the interrupted step then reports that reason instead of its own error. A
 * refusal by the gateway travels back as an HTTP status, not as an exception.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "base/context_watch.h"
#include "base/display.h"
#include "base/files.h"
#include "base/proxy_env.h"
#include "base/text.h"
#include "exec/ws_conn_impl.h"
#include "http/url.h"

namespace vorn::exec {

namespace {

namespace http = beast::http;
using boost::system::error_code;

// An HTTP proxy as the environment names it.
struct ProxyEndpoint {
  // Holds an IPv6 address without its brackets, the form the resolver takes.
  std::string host;
  std::string port;
  std::string authorization;  // "Basic ..." when the proxy URL holds credentials
};

std::string base64(std::string_view data) {
  // Four characters for every three bytes begun, plus the NUL that EVP_EncodeBlock appends. Five
  // bytes give 4 * 2 + 1 = 9; the returned length is 8, so the resize drops the NUL.
  std::string encoded(4 * ((data.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                               reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

std::optional<ProxyEndpoint> proxyEndpoint(const GatewayUrl& gateway) {
  std::string text = proxy::proxyFor(gateway.scheme == "wss" ? "https" : "http", gateway.host);
  if (text.empty()) return std::nullopt;
  // As with libcurl, a proxy without scheme is an HTTP proxy on port 1080.
  if (text.find("://") == std::string::npos) text = "http://" + text;
  vorn::http::UrlParts url;
  try {
    url = vorn::http::parseUrl(text, true);
  } catch (const Error& e) {
    throw Error("proxy from the environment: " + e.message());
  }
  const std::string& scheme = url.scheme;
  if (scheme != "http") {
    throw Error(fmt::format("proxy from the environment: scheme {} is not supported, only http", text::quoted(scheme)));
  }
  ProxyEndpoint proxy;
  proxy.host = url.host;
  // "[::1]" has five characters, and the three from index 1 give "::1".
  if (proxy.host.size() >= 2 && proxy.host.front() == '[') proxy.host = proxy.host.substr(1, proxy.host.size() - 2);
  proxy.port = url.port;
  if (proxy.port.empty()) proxy.port = "1080";
  // A user without a password is sent as "user:", since Basic credentials need the colon.
  if (!url.user.empty()) proxy.authorization = "Basic " + base64(url.user + ":" + url.password);
  return proxy;
}

// The set-up steps throw instead of calling fail(), and the pump is not running yet, so a recorded
// failure comes from the deadline or the context.
bool failedFromOutside(WsConn::Impl& impl) {
  std::lock_guard lock(impl.mutex);
  return impl.failed != nullptr;
}

// The failure that ended the set-up from outside (time limit, context), else
// the step's own error.
Error setupError(WsConn::Impl& impl, const std::string& step, const error_code& ec) {
  std::lock_guard lock(impl.mutex);
  // fail() has closed the socket by now, so ec would merely say that the operation was aborted.
  if (impl.failed) return Error(impl.failed->message());
  return ioError(step, ec);
}

net::awaitable<void> tunnelThroughProxy(WsConn::Impl& impl, const GatewayUrl& gateway, const ProxyEndpoint& proxy) {
  std::string target = gateway.host + ":" + gateway.port;
  http::request<http::empty_body> request(http::verb::connect, target, 11);
  request.set(http::field::host, target);
  if (!proxy.authorization.empty()) request.set(http::field::proxy_authorization, proxy.authorization);
  error_code ec;
  co_await http::async_write(impl.network(), request, net::redirect_error(net::use_awaitable, ec));
  if (ec) throw setupError(impl, "send to proxy", ec);
  beast::flat_buffer buffer;
  http::response_parser<http::empty_body> parser;
  parser.skip(true);  // an answer to CONNECT has no body
  co_await http::async_read(impl.network(), buffer, parser, net::redirect_error(net::use_awaitable, ec));
  if (ec) throw setupError(impl, "read proxy answer", ec);
  // Integer division accepts the whole 2xx class: 200 / 100 is 2, while 407 / 100 is 4 and is
  // refused.
  if (unsigned status = parser.get().result_int(); status / 100 != 2) {
    throw Error(fmt::format("the proxy refused the tunnel: HTTP {}", status));
  }
}

// Connects, tunnels through the proxy, runs TLS and the WebSocket handshake.
// Gives 0, or the HTTP status of a gateway that refused to switch protocols.
template <class Ws>
net::awaitable<unsigned> openWebSocket(WsConn::Impl& impl, Ws& ws, GatewayUrl gateway,
                                       std::optional<ProxyEndpoint> proxy, std::string ticket) {
  // The gateway, proxy and ticket are copied into the coroutine's frame; impl and ws are
  // references and must outlive it.
  error_code ec;
  // With a proxy, only the proxy's name is resolved here; the gateway's name goes out in the
  // CONNECT request.
  std::string host = proxy ? proxy->host : gateway.bareHost();
  std::string port = proxy ? proxy->port : gateway.port;
  auto endpoints = co_await impl.resolver.async_resolve(host, port, net::redirect_error(net::use_awaitable, ec));
  if (ec) throw setupError(impl, "resolve " + host, ec);
  co_await net::async_connect(impl.network(), endpoints, net::redirect_error(net::use_awaitable, ec));
  if (ec) throw setupError(impl, fmt::format("connect to {}:{}", host, port), ec);
  if (proxy) co_await tunnelThroughProxy(impl, gateway, *proxy);
  if constexpr (std::is_same_v<Ws, TlsWs>) {
    // Runs after the tunnel is open, so the TLS session is with the gateway and not with the
    // proxy.
    co_await ws.next_layer().async_handshake(net::ssl::stream_base::client, net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      Error failure = setupError(impl, "TLS handshake", ec);
      long verdict = SSL_get_verify_result(ws.next_layer().native_handle());
      // The verdict adds the certificate's fault, such as an expired date. It is left out when
      // verification did not fail or when the set-up was ended from outside.
      if (verdict == X509_V_OK || failedFromOutside(impl)) throw failure;
      throw Error(failure.message() + ": " + text::visible(X509_verify_cert_error_string(verdict)));
    }
  }
  using websocket::stream_base;
  // Turns off Beast's handshake timeout, idle timeout and pings. The set-up is bounded by
  // impl.deadline instead, and Beast does not end a quiet session.
  ws.set_option(stream_base::timeout{stream_base::none(), stream_base::none(), false});
  // Has to be set before async_handshake, which applies the decorator to the upgrade request it
  // builds.
  ws.set_option(websocket::stream_base::decorator(
      [ticket](websocket::request_type& request) { request.set(http::field::authorization, "Bearer " + ticket); }));
  ws.read_message_max(0);  // no limit: messages are streamed anyway
  websocket::response_type response;
  co_await ws.async_handshake(response, gateway.authority(), gateway.target,
                              net::redirect_error(net::use_awaitable, ec));
  // Returned rather than thrown, so that dial can word a refusal differently from a failed
  // connection.
  if (ec == websocket::error::upgrade_declined) co_return response.result_int();
  if (ec) throw setupError(impl, "WebSocket handshake", ec);
  co_return 0;
}

void setUpTls(WsConn::Impl& impl, const GatewayUrl& gateway) {
  // The system's trust store; OpenSSL also honours SSL_CERT_FILE and SSL_CERT_DIR.
  impl.tls.emplace(net::ssl::context::tls_client);
  impl.tls->set_default_verify_paths();
  // Set on the context before the stream exists: a new SSL object copies the verify mode, and a
  // later change to the context would not reach it.
  impl.tls->set_verify_mode(net::ssl::verify_peer);
  SSL* ssl = impl.ws.emplace<TlsWs>(impl.io, *impl.tls).next_layer().native_handle();
  std::string host = gateway.bareHost();
  error_code notAnAddress;
  net::ip::make_address(host, notAnAddress);
  // A failed parse means a DNS name, which is sent as SNI and checked against the certificate's
  // names. An address is checked against the certificate's IP entries and gets no SNI, which
  // carries only names.
  if (notAnAddress) {
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set1_host(ssl, host.c_str());
  } else {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  }
}

// The connection's parts before any I/O: the socket pair and the WebSocket
// stream, with TLS for wss.
std::unique_ptr<WsConn::Impl> newConnection(const GatewayUrl& gateway) {
  auto impl = std::make_unique<WsConn::Impl>();
  int pair[2];
  // Close-on-exec keeps a started program from inheriting an end; a stray copy would stop the
  // other end from reading end of file.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw Error("socket pair: " + files::systemError(errno));
  }
  impl->local.assign(net::local::stream_protocol(), pair[0]);
  // From here on Impl owns this end and closes it if the set-up fails.
  impl->sshEnd = pair[1];
  if (gateway.scheme == "wss") {
    setUpTls(*impl, gateway);
  } else {
    impl->ws.emplace<PlainWs>(impl->io);
  }
  return impl;
}

// Runs the set-up on the connection's I/O task, under the context and the
// time limit; on success the pump is running. Gives 0, or the status of a
// refusal.
unsigned openUnderLimits(const Context& ctx, WsConn::Impl& impl, const GatewayUrl& gateway,
                         const std::optional<ProxyEndpoint>& proxy, const std::string& ticket, DialLimits limits) {
  std::promise<unsigned> outcome;
  // Fractional, so a limit of 1500 ms is reported as 1.5 seconds.
  std::chrono::duration<double> seconds = limits.handshake;
  impl.armDeadline(std::chrono::steady_clock::now() + limits.handshake,
                   Error(fmt::format("no answer within {} seconds", seconds.count())));
  auto finish = [&outcome, &impl](std::exception_ptr failure, unsigned refusedStatus) {
    // The set-up's deadline would otherwise go on and fail the open session.
    impl.deadline.cancel();
    if (failure) {
      impl.teardown();
      outcome.set_exception(failure);
    } else if (refusedStatus != 0) {
      impl.teardown();
      outcome.set_value(refusedStatus);
    } else {
      // Runs on the I/O task, so both pump coroutines are registered before the caller learns of
      // the success.
      impl.startPump();
      outcome.set_value(0);
    }
  };
  std::visit(
      [&](auto& ws) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(ws)>, std::monostate>) {
          net::co_spawn(impl.io, openWebSocket(impl, ws, gateway, proxy, ticket), finish);
        }
      },
      impl.ws);
  // Started only now because io.run() returns once it has no work; the deadline and the coroutine
  // are already queued.
  impl.thread = std::thread([&impl] { impl.io.run(); });

  auto result = outcome.get_future();
  {
    ContextWatch watch(ctx, [&] {
      // Posted because fail() touches timers and sockets that belong to the I/O task.
      net::post(impl.io, [&impl, reason = contextError(ctx)] { impl.fail(reason); });
    });
    result.wait();
  }
  // Rethrows on the calling thread whatever the coroutine threw.
  return result.get();
}

}  // namespace

std::unique_ptr<WsConn> dial(const Context& ctx, const GatewayUrl& gateway, const std::string& ticket,
                             DialLimits limits) {
  if (gateway.scheme != "ws" && gateway.scheme != "wss") {
    throw Error(fmt::format("connect to exec gateway: unsupported scheme {} (expected ws or wss)",
                            text::quoted(gateway.scheme)));
  }
  // A failed connection's I/O task has ended; destroying it joins the task.
  std::unique_ptr<WsConn::Impl> impl;
  unsigned refusedStatus = withStep("connect to exec gateway", [&] {
    auto proxy = proxyEndpoint(gateway);
    impl = newConnection(gateway);
    return openUnderLimits(ctx, *impl, gateway, proxy, ticket, limits);
  });
  // Thrown outside withStep, so the text does not get the "connect to exec gateway" prefix.
  if (refusedStatus != 0) throw Error(fmt::format("exec gateway refused the connection: HTTP {}", refusedStatus));
  return std::make_unique<WsConn>(std::move(impl));
}

}  // namespace vorn::exec
