/*
 * Serves WebSocket connections on loopback, running one coroutine chain for each socket that
 * LoopbackServer hands over. A connection goes through optional TLS, then its upgrade request is
 * recorded and refused, left unanswered or accepted. After the opening messages, an accepted one
 * either has its frames kept for the test or carries bytes both ways to an sshd. The records are
 * shared with connections() and waitFor() under one mutex, and each change to them wakes the
 * waiters.
 */
#include "support/ws_bridge.h"

#include "support/eventually.h"
#include "support/loopback_server.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace vorn::testing {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using boost::system::error_code;

namespace {

// One frame as it came, its payload unmasked.
struct Frame {
  bool final = false;
  int opcode = 0;
  std::string payload;
};

// Frame opcodes of the WebSocket protocol. A continuation frame carries on the message that an
// earlier frame began.
constexpr int continuationOpcode = 0;
constexpr int textOpcode = 1;
constexpr int closeOpcode = 8;

// Reads a frame from the stream below the WebSocket, so that a message sent
// in fragments shows as such.
template <class Stream>
net::awaitable<Frame> readFrame(Stream& stream) {
  // The first byte holds the final bit and the opcode, the second the mask bit and a 7-bit length.
  // 0x81 0x85 is thus a final text frame, masked, with 5 bytes of payload.
  std::array<unsigned char, 2> head{};
  co_await net::async_read(stream, net::buffer(head), use);
  Frame frame{.final = (head[0] & 0x80) != 0, .opcode = head[0] & 0x0f};
  std::uint64_t length = head[1] & 0x7f;
  // Length 126 means that the real length follows in two bytes, 127 in eight, highest byte first.
  // 126 followed by 0x01 0x00 gives 256.
  if (length >= 126) {
    std::array<unsigned char, 8> extended{};
    std::size_t bytes = length == 126 ? 2 : 8;
    co_await net::async_read(stream, net::buffer(extended.data(), bytes), use);
    length = 0;
    for (std::size_t i = 0; i < bytes; ++i) length = length << 8 | extended[i];
  }
  // The mask stays zero for an unmasked frame, and the XOR below then leaves the payload as it is.
  std::array<unsigned char, 4> mask{};
  if ((head[1] & 0x80) != 0) co_await net::async_read(stream, net::buffer(mask), use);
  // The string must have its full size before the read, because net::buffer takes the number of
  // bytes to read from it.
  frame.payload.resize(length);
  co_await net::async_read(stream, net::buffer(frame.payload), use);
  for (std::size_t i = 0; i < frame.payload.size(); ++i) frame.payload[i] ^= static_cast<char>(mask[i % 4]);
  co_return frame;
}

// A close message becomes a closing handshake with its code. For the others the type is set before
// each write, since the setting stays on the stream from one message to the next.
template <class Ws>
net::awaitable<void> send(Ws& ws, const WsMessage& message) {
  if (message.kind == WsMessage::Kind::close) {
    co_await ws.async_close(static_cast<websocket::close_code>(message.closeCode), use);
    co_return;
  }
  ws.text(message.kind == WsMessage::Kind::text);
  co_await ws.async_write(net::buffer(message.data), use);
}

}  // namespace

// The mutex guards connections. The options and the TLS context are filled in before the server
// exists and only read afterwards, so the coroutines use them without the lock.
struct WsBridge::Impl {
  WsBridgeOptions options;
  std::optional<ssl::context> tls;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<WsBridgeConnection> connections;
  std::unique_ptr<LoopbackServer> server;  // last: stopped first

  // Returns the record's index, not a reference: later connections may make the vector move its
  // elements, but records are only appended, so an index stays right.
  std::size_t addConnection(WsBridgeConnection connection) {
    std::lock_guard lock(mutex);
    connections.push_back(std::move(connection));
    changed.notify_all();
    return connections.size() - 1;
  }

  void addReceived(std::size_t connection, WsMessage message) {
    std::lock_guard lock(mutex);
    connections[connection].received.push_back(std::move(message));
    changed.notify_all();
  }

  net::awaitable<void> serve(tcp::socket socket) {
    if (tls) {
      ssl::stream<tcp::socket> stream(std::move(socket), *tls);
      co_await stream.async_handshake(ssl::stream_base::server, use);
      co_await serveUpgrade(std::move(stream));
    } else {
      co_await serveUpgrade(std::move(socket));
    }
  }

  // Takes the stream by value, so this coroutine owns the connection, plain or TLS, until it moves
  // it into the WebSocket.
  template <class Stream>
  net::awaitable<void> serveUpgrade(Stream stream) {
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    co_await http::async_read(stream, buffer, request, use);
    // Recorded before any decision, so a test also sees requests that are refused or never
    // answered.
    std::size_t id = addConnection({.authorization = std::string(request[http::field::authorization]),
                                    .host = std::string(request[http::field::host])});
    if (options.neverAnswer) {
      // The coroutine still holds the stream while it waits, which keeps the connection open.
      // Returning at once would close it, and the client would notice that.
      net::steady_timer forever(co_await net::this_coro::executor, std::chrono::hours(1));
      co_await forever.async_wait(use);
      co_return;
    }
    // A set refuseStatus wins over the ticket check: 503 is answered even to the right ticket.
    // With 0, a wrong or missing ticket gives 401 and the right one leaves 0, which accepts.
    int status = options.refuseStatus;
    if (status == 0 && request[http::field::authorization] != "Bearer " + options.ticket) status = 401;
    if (status != 0) {
      http::response<http::string_body> response(static_cast<http::status>(status), request.version());
      response.body() = "refused\n";
      response.prepare_payload();
      co_await http::async_write(stream, response, use);
      co_return;
    }
    // Shared, because forwarding runs two coroutines on the same WebSocket and either may finish
    // last.
    auto ws = std::make_shared<websocket::stream<Stream>>(std::move(stream));
    co_await ws->async_accept(request, use);
    for (const WsMessage& message : options.opening) {
      co_await send(*ws, message);
      // Nothing may follow a close message, so later entries of opening are not sent.
      if (message.kind == WsMessage::Kind::close) co_return;
    }
    if (options.sshdPort == 0) {
      co_await keepArrivals(*ws, id);
    } else {
      co_await forward(ws);
    }
  }

  // Builds messages from raw frames read below the WebSocket layer, which would hide how they were
  // split. A text frame "ab" that is not final and a final continuation "c" become one text
  // message "abc" with frames 2.
  template <class Ws>
  net::awaitable<void> keepArrivals(Ws& ws, std::size_t id) {
    auto& stream = ws.next_layer();
    WsMessage message;
    int frames = 0;
    for (;;) {
      Frame frame = co_await readFrame(stream);
      if (frame.opcode == closeOpcode) {
        // A close payload starts with the code, high byte first: 0x03 0xE8 is 1000. Without one,
        // 1005 is recorded, the protocol's number for a close that carried no code, and the reply
        // carries none either.
        std::string code = frame.payload.substr(0, 2);
        addReceived(id, WsMessage::close(code.size() == 2 ? static_cast<unsigned char>(code[0]) << 8 |
                                                                 static_cast<unsigned char>(code[1])
                                                           : 1005));
        // The closing handshake: the code goes back in a close frame.
        std::string reply = {static_cast<char>(0x80 | closeOpcode), static_cast<char>(code.size())};
        // The joined string is a temporary that lives until this whole co_await expression ends,
        // so its bytes last through the write.
        co_await net::async_write(stream, net::buffer(reply + code), use);
        co_return;
      }
      // Only the first frame of a message names its type, so a continuation must leave the kind
      // alone.
      if (frame.opcode != continuationOpcode) {
        message.kind = frame.opcode == textOpcode ? WsMessage::Kind::text : WsMessage::Kind::binary;
      }
      message.data += frame.payload;
      ++frames;
      if (frame.final) {
        message.frames = std::exchange(frames, 0);
        addReceived(id, std::exchange(message, WsMessage{}));
      }
    }
  }

  // Runs the two directions side by side: toSshd is started on its own and fromSshd is awaited
  // here. The detached one can outlast this coroutine, which is why both share ownership of the
  // two streams.
  template <class Ws>
  net::awaitable<void> forward(std::shared_ptr<Ws> ws) {
    auto sshd = std::make_shared<tcp::socket>(co_await net::this_coro::executor);
    co_await sshd->async_connect({net::ip::address_v4::loopback(), static_cast<unsigned short>(options.sshdPort)}, use);
    auto executor = co_await net::this_coro::executor;
    net::co_spawn(executor, toSshd(ws, sshd), net::detached);
    co_await fromSshd(ws, sshd);
  }

  // Passes on payload bytes without regard to message limits or types. When the WebSocket ends,
  // only the sending side towards sshd is shut: sshd sees the end of its input, while fromSshd can
  // still collect its output.
  template <class Ws>
  net::awaitable<void> toSshd(std::shared_ptr<Ws> ws, std::shared_ptr<tcp::socket> sshd) {
    std::array<char, 65536> buffer;
    error_code ec;
    for (;;) {
      std::size_t n = co_await ws->async_read_some(net::buffer(buffer), net::redirect_error(use, ec));
      if (ec) break;
      co_await net::async_write(*sshd, net::buffer(buffer.data(), n), net::redirect_error(use, ec));
      if (ec) break;
    }
    sshd->shutdown(tcp::socket::shutdown_send, ec);
  }

  template <class Ws>
  net::awaitable<void> fromSshd(std::shared_ptr<Ws> ws, std::shared_ptr<tcp::socket> sshd) {
    std::array<char, 65536> buffer;
    error_code ec;
    ws->binary(true);
    for (;;) {
      std::size_t n = co_await sshd->async_read_some(net::buffer(buffer), net::redirect_error(use, ec));
      if (ec) break;
      // With pieceBytes 1000 a read of 2500 bytes goes out as messages of 1000, 1000 and 500. With
      // 0 the piece is the whole read, so the loop runs once.
      std::size_t piece = options.pieceBytes == 0 ? n : options.pieceBytes;
      for (std::size_t at = 0; at < n && !ec; at += piece) {
        if (options.emptyMessages) co_await ws->async_write(net::buffer(buffer.data(), 0), net::redirect_error(use, ec));
        if (ec) break;
        co_await ws->async_write(net::buffer(buffer.data() + at, std::min(piece, n - at)), net::redirect_error(use, ec));
      }
      // A failed WebSocket write ends here without a close message. Only the end of sshd's side
      // reaches the close below, with the code the test chose.
      if (ec) co_return;
    }
    co_await ws->async_close(static_cast<websocket::close_code>(options.endCode), net::redirect_error(use, ec));
  }
};

WsBridge::WsBridge(WsBridgeOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (impl_->options.tls) {
    impl_->tls.emplace(ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(impl_->options.tls->certificateFile);
    impl_->tls->use_private_key_file(impl_->options.tls->keyFile, ssl::context::pem);
  }
  // Created last, since a connection may need the options and TLS context as soon as the server
  // exists. The plain pointer holds because Impl owns the server.
  impl_->server = std::make_unique<LoopbackServer>(
      [impl = impl_.get()](tcp::socket socket) { return impl->serve(std::move(socket)); });
}

// Ends the server while the records, mutex and options that its coroutines use still exist.
WsBridge::~WsBridge() { impl_->server.reset(); }

int WsBridge::port() const { return impl_->server->port(); }

std::string WsBridge::url(const std::string& host) const {
  return std::string(impl_->tls ? "wss://" : "ws://") + host + ":" + std::to_string(port()) + "/exec";
}

// Returns a copy made under the lock, so the caller can look through it while connections go on
// changing.
std::vector<WsBridgeConnection> WsBridge::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

// The check runs with the mutex held, so it must look only at its argument: calling connections()
// from it would lock the same mutex twice.
bool WsBridge::waitFor(const std::function<bool(const std::vector<WsBridgeConnection>&)>& check) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, waitLimit, [&] { return check(impl_->connections); });
}

}  // namespace vorn::testing
