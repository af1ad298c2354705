#pragma once

// Internals of WsConn, shared by the pump (ws_conn.cpp) and the dialer
// (ws_dial.cpp). Every member is used on the I/O task only, but for those
// under `mutex` and the thread itself.

#include <utility>  // before Asio, whose awaitable needs std::exchange

#include <array>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <variant>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "exec/ws_conn.h"

namespace vorn::exec {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;
using PlainWs = websocket::stream<tcp::socket>;
using TlsWs = websocket::stream<net::ssl::stream<tcp::socket>>;

// "<step>: <reason>" for a failure that Asio, Beast or OpenSSL reports,
// the reason made visible as every library's text is.
Error ioError(std::string_view step, const boost::system::error_code& ec);

// Outgoing messages carry at most this many bytes.
inline constexpr std::size_t maxMessageBytes = 32768;

struct WsConn::Impl {
  net::io_context io;
  std::optional<net::ssl::context> tls;  // outlives the stream that uses it
  std::variant<std::monostate, PlainWs, TlsWs> ws;
  tcp::resolver resolver{io};
  net::local::stream_protocol::socket local{io};  // the pump's end of the pair
  int sshEnd = -1;
  net::steady_timer deadline{io};
  net::steady_timer closeLimit{io};
  std::thread thread;
  int pumps = 0;          // pump coroutines still running
  bool stopping = false;  // teardown has begun; later I/O errors are its echo
  std::array<char, maxMessageBytes> up{};
  std::array<char, maxMessageBytes> down{};

  mutable std::mutex mutex;
  std::shared_ptr<const Error> failed;
  bool ended = false;  // the gateway closed normally; later errors are its echo

  Impl();
  ~Impl();

  tcp::socket& network();
  void endNormally();
  bool closedByGateway() const;
  // Records the first failure and tears the stream down.
  void fail(const Error& reason);
  // Closes the network connection and both directions of the pump's end.
  void teardown();
  void armDeadline(std::chrono::steady_clock::time_point when, Error reason);
  // Starts both directions of the pump on the open WebSocket.
  void startPump();
};

}  // namespace vorn::exec
