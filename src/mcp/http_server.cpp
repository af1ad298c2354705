#include <utility>  // before Asio, whose awaitable needs std::exchange

#include "mcp/http_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "mcp/serve.h"

namespace vorn::mcp {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// As large as common servers allow; a larger head is refused with 431.
constexpr size_t kMaxHeadBytes = 1 << 20;
constexpr size_t kReadChunk = 16 << 10;
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);

unsigned ioThreadCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }
// Tool calls wait on the platform, not on the processor.
unsigned workerCount() { return std::max(16u, 4 * std::thread::hardware_concurrency()); }

std::pair<std::string, std::string> splitHostPort(std::string_view address) {
  auto fail = [&](std::string_view why) { return Error(fmt::format("listen on {}: {}", text::quoted(address), why)); };
  if (!address.empty() && address.front() == '[') {
    auto close = address.find("]:");
    if (close == std::string_view::npos) throw fail("missing port in address");
    return {std::string(address.substr(1, close - 1)), std::string(address.substr(close + 2))};
  }
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) throw fail("missing port in address");
  if (address.substr(0, colon).find(':') != std::string_view::npos) throw fail("too many colons in address");
  return {std::string(address.substr(0, colon)), std::string(address.substr(colon + 1))};
}

net::awaitable<bool> writeReply(beast::tcp_stream& stream, const HttpReply& reply,
                                const http::request_header<>& request, bool keepAlive, Clock::time_point deadline) {
  http::response<http::string_body> response{static_cast<http::status>(reply.status), request.version()};
  if (!reply.contentType.empty()) response.set(http::field::content_type, reply.contentType);
  for (const auto& [name, value] : reply.headers) response.set(name, value);
  response.body() = reply.body;
  response.keep_alive(keepAlive);
  response.prepare_payload();
  beast::error_code ec;
  stream.expires_at(deadline);
  if (request.method() == http::verb::head) {
    http::response_serializer<http::string_body> serializer(response);
    co_await http::async_write_header(stream, serializer, net::redirect_error(net::use_awaitable, ec));
  } else {
    co_await http::async_write(stream, response, net::redirect_error(net::use_awaitable, ec));
  }
  co_return !ec;
}

HttpRequest headOf(const http::request_header<>& request) {
  HttpRequest head{std::string(request.method_string()), std::string(request.target()), {}};
  for (const auto& field : request) head.headers.emplace_back(field.name_string(), field.value());
  return head;
}

bool expectsContinue(const HttpRequest& head) { return text::toLowerAscii(head.header("Expect")) == "100-continue"; }

// What shutdown needs of a connection, read and written on its strand only.
struct Connection {
  beast::tcp_stream* stream = nullptr;  // null once the session ended
  bool busy = false;                    // between a request's head and its reply
};

}  // namespace

struct HttpServer::Impl {
  Impl(HTTPHandler handler, HttpTimeouts timeouts) : handler(std::move(handler)), timeouts(timeouts) {}

  net::awaitable<void> acceptLoop();
  net::awaitable<void> session(tcp::socket socket);
  net::awaitable<void> serveRequests(beast::tcp_stream& stream, Connection& connection);
  net::awaitable<HttpReply> respond(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                    http::request_parser<http::string_body>& parser, Clock::time_point begun,
                                    Clock::time_point writeDeadline);
  net::awaitable<HttpReply> answerOnWorker(beast::tcp_stream& stream, const Server& server, std::string_view body,
                                           Clock::time_point writeDeadline);
  void acceptFailed(const beast::error_code& ec);
  // Closes the connections that wait for a request; gives whether all
  // connections ended within the shutdown span.
  bool shutDown();

  HTTPHandler handler;
  HttpTimeouts timeouts;
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::thread_pool workers{workerCount()};
  Context requests;  // every request's context derives from it
  std::atomic<bool> stopping{false};

  std::mutex mutex;
  std::condition_variable changed;
  std::map<uint64_t, std::pair<net::any_io_executor, std::shared_ptr<Connection>>> connections;
  uint64_t nextConnection = 0;
  std::optional<std::string> listenerFailure;
  bool contextEnded = false;
};

net::awaitable<void> HttpServer::Impl::acceptLoop() {
  for (;;) {
    beast::error_code ec;
    tcp::socket socket =
        co_await acceptor.async_accept(net::make_strand(io), net::redirect_error(net::use_awaitable, ec));
    if (ec == net::error::operation_aborted) co_return;
    if (ec == net::error::no_descriptors || ec == net::error::no_buffer_space || ec == net::error::no_memory) {
      // Out of descriptors or memory for now: try again a little later.
      net::steady_timer pause(io, kAcceptRetry);
      co_await pause.async_wait(net::redirect_error(net::use_awaitable, ec));
      continue;
    }
    if (ec) {
      acceptFailed(ec);
      co_return;
    }
    auto executor = socket.get_executor();
    net::co_spawn(executor, session(std::move(socket)), net::detached);
  }
}

void HttpServer::Impl::acceptFailed(const beast::error_code& ec) {
  std::lock_guard lock(mutex);
  listenerFailure = "accept: " + ec.message();
  changed.notify_all();
}

net::awaitable<void> HttpServer::Impl::session(tcp::socket socket) {
  auto connection = std::make_shared<Connection>();
  beast::tcp_stream stream(std::move(socket));
  connection->stream = &stream;
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex);
    id = nextConnection++;
    connections.emplace(id, std::make_pair(stream.get_executor(), connection));
  }
  try {
    if (!stopping) co_await serveRequests(stream, *connection);
  } catch (const std::exception&) {
    // A connection that fails ends alone.
  }
  connection->stream = nullptr;
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream.close();
  std::lock_guard lock(mutex);
  connections.erase(id);
  changed.notify_all();
}

net::awaitable<void> HttpServer::Impl::serveRequests(beast::tcp_stream& stream, Connection& connection) {
  beast::flat_buffer buffer;
  auto begun = Clock::now();
  for (bool first = true;; first = false) {
    beast::error_code ec;
    if (!first) {
      if (stopping) co_return;
      if (buffer.size() == 0) {
        stream.expires_after(timeouts.idle);
        size_t n =
            co_await stream.async_read_some(buffer.prepare(kReadChunk), net::redirect_error(net::use_awaitable, ec));
        if (ec) co_return;
        buffer.commit(n);
      }
      begun = Clock::now();
    }
    http::request_parser<http::string_body> parser;
    parser.header_limit(kMaxHeadBytes);
    // The body's size is judged only once the request is admitted.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    stream.expires_at(begun + timeouts.readHeader);
    co_await http::async_read_header(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
    if (ec) {
      // A peer that left or stalled gets no reply; one that sent no HTTP does.
      bool malformed = ec.category() == http::make_error_code(http::error::header_limit).category() &&
                       ec != http::error::end_of_stream && ec != http::error::partial_message;
      if (!malformed) co_return;
      http::request_header<> unknown;
      HttpReply refusal = ec == http::error::header_limit ? plainReply(431, "431 Request Header Fields Too Large")
                                                          : plainReply(400, "400 Bad Request");
      co_await writeReply(stream, refusal, unknown, false, Clock::now() + timeouts.write);
      co_return;
    }
    connection.busy = true;
    auto writeDeadline = Clock::now() + timeouts.write;
    HttpReply reply = co_await respond(stream, buffer, parser, begun, writeDeadline);
    // Body bytes left unread would be taken for the next request.
    bool keepAlive = parser.get().keep_alive() && parser.is_done() && !stopping;
    bool written = co_await writeReply(stream, reply, parser.get().base(), keepAlive, writeDeadline);
    connection.busy = false;
    if (!written || !keepAlive) co_return;
  }
}

net::awaitable<HttpReply> HttpServer::Impl::respond(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                                    http::request_parser<http::string_body>& parser,
                                                    Clock::time_point begun, Clock::time_point writeDeadline) {
  HttpRequest head = headOf(parser.get().base());
  std::string_view path = std::string_view(head.target).substr(0, head.target.find('?'));
  if (path == "/healthz") co_return HttpReply{200, "text/plain; charset=utf-8", "ok", {}};
  if (path != "/mcp") co_return plainReply(404, "404 page not found");
  auto admission = handler.admit(head);
  if (auto* refusal = std::get_if<HttpReply>(&admission)) co_return std::move(*refusal);
  auto server = std::move(std::get<std::unique_ptr<Server>>(admission));

  auto length = parser.content_length();
  if (length && *length > kMaxMessageBytes) co_return plainReply(413, "message too large");
  parser.body_limit(kMaxMessageBytes);
  beast::error_code ec;
  if (!parser.is_done() && expectsContinue(head)) {
    http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
    stream.expires_at(writeDeadline);
    co_await http::async_write(stream, proceed, net::redirect_error(net::use_awaitable, ec));
    if (ec) co_return plainReply(400, "read body");
  }
  stream.expires_at(begun + timeouts.read);
  co_await http::async_read(stream, buffer, parser, net::redirect_error(net::use_awaitable, ec));
  if (ec == http::error::body_limit) co_return plainReply(413, "message too large");
  if (ec) co_return plainReply(400, "read body");
  co_return co_await answerOnWorker(stream, *server, parser.get().body(), writeDeadline);
}

namespace {

void watchForHangUp(beast::tcp_stream& stream, Context ctx, std::shared_ptr<bool> answered) {
  auto& socket = stream.socket();
  socket.async_wait(tcp::socket::wait_read,
                    net::bind_executor(stream.get_executor(), [&stream, ctx, answered](const beast::error_code& ec) {
                      if (ec || *answered) return;
                      char byte;
                      ssize_t n = ::recv(stream.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
                      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        ctx.cancel();
                      } else if (n < 0) {
                        watchForHangUp(stream, ctx, answered);
                      }
                    }));
}

}  // namespace

net::awaitable<HttpReply> HttpServer::Impl::answerOnWorker(beast::tcp_stream& stream, const Server& server,
                                                           std::string_view body, Clock::time_point writeDeadline) {
  // The reply cannot be written after its deadline, so the work stops there.
  Context ctx = requests.withTimeout(writeDeadline - Clock::now());
  auto answered = std::make_shared<bool>(false);
  auto& socket = stream.socket();
  // A client that goes away makes its socket readable: at its end of
  // stream the request's tool calls are cancelled. Bytes of a next request
  // make it readable too and are left for later; a wake-up with nothing to
  // read waits again.
  watchForHangUp(stream, ctx, answered);
  HttpReply reply = co_await net::co_spawn(
      workers.get_executor(), [&]() -> net::awaitable<HttpReply> { co_return HTTPHandler::answer(ctx, server, body); },
      net::use_awaitable);
  *answered = true;
  beast::error_code ignored;
  socket.cancel(ignored);
  co_return reply;
}

bool HttpServer::Impl::shutDown() {
  stopping = true;
  net::post(io, [this] {
    beast::error_code ignored;
    acceptor.close(ignored);
  });
  std::unique_lock lock(mutex);
  for (const auto& [id, entry] : connections) {
    net::post(entry.first, [connection = entry.second] {
      if (connection->stream != nullptr && !connection->busy) connection->stream->socket().close();
    });
  }
  return changed.wait_for(lock, timeouts.shutdown, [&] { return connections.empty(); });
}

HttpServer::HttpServer(HTTPHandler handler, HttpTimeouts timeouts)
    : impl_(std::make_unique<Impl>(std::move(handler), timeouts)) {}

HttpServer::~HttpServer() = default;

void HttpServer::listen(std::string_view address) {
  auto [host, port] = splitHostPort(address);
  beast::error_code ec;
  tcp::resolver resolver(impl_->io);
  // No host: every address, IPv6 and IPv4 on one socket where the system can.
  std::vector<std::string> hosts = host.empty() ? std::vector<std::string>{"::", "0.0.0.0"} : std::vector{host};
  for (const std::string& candidate : hosts) {
    auto endpoints = resolver.resolve(candidate, port, tcp::resolver::passive, ec);
    if (ec) continue;
    for (const auto& entry : endpoints) {
      tcp::acceptor& acceptor = impl_->acceptor;
      tcp::endpoint endpoint = entry.endpoint();
      acceptor.close(ec);
      if (acceptor.open(endpoint.protocol(), ec)) continue;
      acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
      if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
        acceptor.set_option(net::ip::v6_only(false), ec);
      }
      if (acceptor.bind(endpoint, ec) || acceptor.listen(net::socket_base::max_listen_connections, ec)) continue;
      return;
    }
  }
  throw Error(fmt::format("listen on {}: {}", text::quoted(address), ec.message()));
}

int HttpServer::port() const { return impl_->acceptor.local_endpoint().port(); }

void HttpServer::serve(const Context& ctx) {
  Impl& impl = *impl_;
  net::co_spawn(impl.io, impl.acceptLoop(), net::detached);
  auto work = net::make_work_guard(impl.io);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < ioThreadCount(); ++i) threads.emplace_back([&impl] { impl.io.run(); });

  Context watched = ctx.withCancel();
  std::thread watcher([&] {
    while (watched.sleepFor(std::chrono::hours(24))) {
    }
    std::lock_guard lock(impl.mutex);
    impl.contextEnded = true;
    impl.changed.notify_all();
  });
  {
    std::unique_lock lock(impl.mutex);
    impl.changed.wait(lock, [&] { return impl.contextEnded || impl.listenerFailure.has_value(); });
  }
  watched.cancel();
  watcher.join();

  bool finished = impl.shutDown();
  // What is still open now is cut off.
  impl.requests.cancel();
  work.reset();
  impl.io.stop();
  for (auto& thread : threads) thread.join();
  impl.workers.join();
  if (impl.listenerFailure) throw Error(*impl.listenerFailure);
  if (!finished) throw Error("shut down: open requests did not finish in time");
}

std::string withPort(std::string_view address, int port) {
  auto colon = address.rfind(':');
  return fmt::format("{}:{}", address.substr(0, colon == std::string_view::npos ? 0 : colon), port);
}

}  // namespace vorn::mcp
