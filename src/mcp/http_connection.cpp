#include "mcp/http_connection.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <utility>
#include <variant>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include "base/duration.h"
#include "base/text.h"
#include "mcp/body_pace.h"
#include "mcp/held_room.h"
#include "mcp/http_framing.h"
#include "mcp/http_request_parser.h"
#include "mcp/peer_address.h"
#include "mcp/serve.h"

namespace vorn::mcp {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// As large as common servers allow; a larger head is refused with 431.
constexpr size_t kMaxHeadBytes = 1 << 20;
constexpr size_t kReadChunk = 16 << 10;
// What a connection's read buffer holds at most while it reads a request
// within its allowances; past them, only the lines of a head or of chunks
// can make it larger.
constexpr size_t kReadBufferBytes = 2 * kReadChunk;
constexpr size_t kNoAllowance = SIZE_MAX;
// How long, and for how many bytes, a connection closing after its reply
// reads on what its peer still sends.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 8 << 20;
// JSON-RPC leaves this range to a server's own errors.
constexpr int kServerBusy = -32000;

bool isParseError(const error_code& ec) {
  return ec.category() == http::make_error_code(http::error::need_more).category();
}

// The reply to a head the parser refused; `unparsed` is what it left, which
// begins with the line it refused.
HttpReply headRefusal(const error_code& ec, std::string_view unparsed) {
  if (ec == http::error::header_limit) return plainReply(431, "431 Request Header Fields Too Large");
  if (ec == http::error::bad_version) return badVersionRefusal(unparsed);
  return plainReply(400, "400 Bad Request");
}

// An HTTP/1.0 client may not know interim replies, so its expectation is
// ignored (RFC 9110 §10.1.1).
bool expectsContinue(const HttpRequest& head, unsigned version) {
  return version >= 11 && text::toLowerAscii(head.header("Expect")) == "100-continue";
}

std::string responseHead(const HttpReply& reply, const ReplyForm& form) {
  bool http10 = form.version == 10;
  auto reason = http::obsolete_reason(static_cast<http::status>(reply.status));
  std::string head =
      fmt::format("HTTP/1.{} {} {}\r\n", http10 ? 0 : 1, reply.status, std::string_view(reason.data(), reason.size()));
  if (!reply.contentType.empty()) head += fmt::format("Content-Type: {}\r\n", reply.contentType);
  for (const auto& [name, value] : reply.headers) head += fmt::format("{}: {}\r\n", name, value);
  head += fmt::format("Content-Length: {}\r\n", reply.body.size());
  if (http10 && form.keepAlive) head += "Connection: keep-alive\r\n";
  if (!http10 && !form.keepAlive) head += "Connection: close\r\n";
  return head + "\r\n";
}

Reply busyReply(const ToolCall& call, size_t limit) {
  return {call.id, std::nullopt,
          RpcError{kServerBusy,
                   fmt::format("server busy: {} tool calls are running; send this one again in a moment", limit)}};
}

// For a request whose room in the budget did not come in time.
HttpReply readBusyReply(std::string_view what) {
  return retryLaterReply(fmt::format("server busy: too many {} are being read; send this one again in a moment", what));
}

// For a request that waits for the check of its bearer token as the server
// stops: the platform is asked nothing more, and the client can go elsewhere.
HttpReply stoppingReply() { return retryLaterReply("the server is stopping; send this one again in a moment"); }

HttpReply slowBodyReply(const BodyPaceRule& rule) {
  auto window = std::chrono::duration_cast<std::chrono::seconds>(rule.window);
  return plainReply(408, fmt::format("the request body came too slowly: send at least {} bytes every {}", rule.bytes,
                                     formatDuration(window)));
}

// Calls `start` with a function to report to once, from any thread, and
// resumes the awaiting coroutine on its own executor with what was
// reported: a failure, which is thrown there, or the value.
template <class Value, class Start>
net::awaitable<Value> reported(Start start) {
  auto executor = co_await net::this_coro::executor;
  co_return co_await net::async_initiate<const net::use_awaitable_t<>&, void(std::exception_ptr, Value)>(
      [executor, start = std::move(start)](auto handler) mutable {
        // Shared so that the report, a copyable function, can hold it.
        auto resume = std::make_shared<decltype(handler)>(std::move(handler));
        start([resume, executor](std::exception_ptr failure, Value value) {
          net::post(executor,
                    [resume, failure, value = std::move(value)]() mutable { (*resume)(failure, std::move(value)); });
        });
      },
      net::use_awaitable);
}

// Runs the work on a call thread and resumes the awaiting coroutine with the
// work's result; nothing, at once, when no call can start. What the work
// throws is thrown in the coroutine.
template <class Work>
net::awaitable<std::optional<HttpReply>> onCallThread(CallThreads& calls, Work work) {
  return reported<std::optional<HttpReply>>([&calls, work = std::move(work)](auto report) mutable {
    bool started = calls.tryStart([report, work = std::move(work)] {
      std::exception_ptr failure;
      std::optional<HttpReply> reply;
      try {
        reply = work();
      } catch (...) {
        failure = std::current_exception();
      }
      report(failure, std::move(reply));
    });
    if (!started) report(nullptr, std::nullopt);
  });
}

}  // namespace

HttpConnection::HttpConnection(tcp::socket socket, const ConnectionServices& services, HangUpWatcher& watcher,
                               Clock::time_point accepted)
    : socket_(std::move(socket)), timer_(socket_.get_executor()), waits_(socket_, watcher, [this] { close(); }),
      services_(services), peer_(peerAddress(socket_)), since_(accepted.time_since_epoch().count()) {}

void HttpConnection::close() {
  error_code ignored;
  timer_.cancel();
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  closeSocket();
}

void HttpConnection::closeSocket() {
  waits_.stopWatching();
  error_code ignored;
  socket_.close(ignored);
}

bool HttpConnection::closeUnlessInFlight() {
  if (phase_ == ConnectionStanding::Phase::request) return false;
  closeSocket();
  // A head that waits for room, or a request for its check, waits no more.
  waits_.wake();
  return true;
}

void HttpConnection::stopServing() {
  switch (phase_) {
    case ConnectionStanding::Phase::request:
      return;
    case ConnectionStanding::Phase::checking:
      // Its wait sees the stop and answers, so that the client can go
      // elsewhere.
      waits_.wake();
      return;
    default:
      closeUnlessInFlight();
  }
}

ConnectionStanding HttpConnection::standing() const {
  return {phase_, Clock::time_point(Clock::duration(since_.load())), received_ - headStart_};
}

void HttpConnection::stand(ConnectionStanding::Phase phase, Clock::time_point since) {
  since_ = since.time_since_epoch().count();
  phase_ = phase;
}

void HttpConnection::setDeadline(Clock::time_point deadline) {
  deadline_ = deadline;
  timer_.expires_at(deadline);
  timer_.async_wait([self = shared_from_this()](const error_code& ec) {
    // A wait that a later deadline replaced ends aborted, or finds it moved.
    error_code ignored;
    if (!ec && Clock::now() >= self->deadline_) self->socket_.cancel(ignored);
  });
}

std::string_view HttpConnection::bufferedText() const {
  auto bytes = buffer_.data();
  return {static_cast<const char*>(bytes.data()), bytes.size()};
}

net::awaitable<error_code> HttpConnection::readSome(size_t most) {
  error_code ec;
  size_t n = co_await socket_.async_read_some(buffer_.prepare(most), net::redirect_error(net::use_awaitable, ec));
  buffer_.commit(n);
  received_ += n;
  co_return ec;
}

net::awaitable<error_code> HttpConnection::readUntil(RequestParser& parser, Until until, size_t allowance) {
  auto finished = [&] { return until == Until::head ? parser.is_header_done() : parser.is_done(); };
  for (;;) {
    if (finished()) co_return error_code();
    if (buffer_.size() > 0) {
      error_code ec;
      size_t used = until == Until::head ? parser.putHead(buffer_.data(), ec)
                                         : parser.putBody(buffer_.data(), ec, allowance);
      buffer_.consume(used);
      if (ec && ec != http::error::need_more) co_return ec;
      if (!ec && used > 0) continue;
    }
    size_t most = kReadChunk;
    if (allowance != kNoAllowance && until == Until::head) {
      size_t held = parser.headHeld() + buffer_.size();
      if (held >= allowance) co_return error_code();
      most = std::min(most, allowance - held);
    } else if (allowance != kNoAllowance) {
      // A body's allowance is of its own bytes, whatever its framing; the
      // buffer, which may hold framing too, is bounded apart.
      if (parser.pastAllowance() || buffer_.size() >= kReadBufferBytes) co_return error_code();
      most = std::min(most, kReadBufferBytes - buffer_.size());
    }
    if (error_code ec = co_await readSome(most)) co_return ec;
  }
}

net::awaitable<bool> HttpConnection::writeBytes(std::string_view bytes, Clock::time_point deadline) {
  setDeadline(deadline);
  error_code ec;
  co_await net::async_write(socket_, net::buffer(bytes.data(), bytes.size()),
                            net::redirect_error(net::use_awaitable, ec));
  co_return !ec;
}

net::awaitable<bool> HttpConnection::write(const HttpReply& reply, const ReplyForm& form, Clock::time_point deadline) {
  std::string head = responseHead(reply, form);
  setDeadline(deadline);
  std::array<net::const_buffer, 2> buffers{net::buffer(head),
                                           net::buffer(reply.body.data(), form.headOnly ? 0 : reply.body.size())};
  error_code ec;
  co_await net::async_write(socket_, buffers, net::redirect_error(net::use_awaitable, ec));
  co_return !ec;
}

net::awaitable<void> HttpConnection::serve() {
  const HttpTimeouts& timeouts = services_.timeouts;
  // A connection that never sends anything is let go when its first head
  // would be due.
  auto quietUntil = standing().since + timeouts.readHeader;
  for (;;) {
    if (!co_await requestBegins(quietUntil)) co_return;
    // Lingers once the request has let go of all it held.
    After after = co_await serveRequest();
    if (after == After::linger) co_await linger();
    if (after != After::next || services_.stopping) co_return;
    quietUntil = Clock::now() + timeouts.idle;
  }
}

net::awaitable<HttpConnection::After> HttpConnection::serveRequest() {
  auto begun = Clock::now();
  // What is buffered is of this head already.
  headStart_ = received_ - buffer_.size();
  stand(ConnectionStanding::Phase::head, begun);
  HeldHead large(buffer_, services_.requestMemory, kReadBufferBytes);
  RequestParser parser(kMaxHeadBytes, kMaxMessageBytes);
  std::optional<After> headless = co_await readHead(parser, large, begun + services_.timeouts.readHeader);
  if (headless) co_return *headless;
  stand(ConnectionStanding::Phase::request, Clock::now());
  co_return co_await answer(parser, begun);
}

net::awaitable<bool> HttpConnection::requestBegins(Clock::time_point quietUntil) {
  setDeadline(quietUntil);
  // Empty lines before it are no part of the request, and keep the
  // connection idle.
  buffer_.consume(emptyLinesAtStart(bufferedText()));
  while (buffer_.size() == 0 || bufferedText() == "\r") {
    error_code ec = co_await readSome(kReadChunk);
    if (ec) co_return false;
    buffer_.consume(emptyLinesAtStart(bufferedText()));
  }
  co_return true;
}

net::awaitable<std::optional<HttpConnection::After>> HttpConnection::readHead(RequestParser& parser, HeldHead& large,
                                                                             Clock::time_point deadline) {
  setDeadline(deadline);
  error_code ec;
  for (;;) {
    ec = co_await readUntil(parser, Until::head, kHeadAllowanceBytes + large.units());
    if (ec || parser.is_header_done()) break;
    // Past its allowance a head is read on a step at a time, each with room;
    // until it has that, its bytes wait on the socket.
    if (!co_await growHead(large, deadline)) co_return co_await refuse(readBusyReply("large request heads"));
  }
  if (!ec) co_return std::nullopt;
  // A peer that left or stalled gets no reply; one that sent no HTTP, or a
  // head the server will not hold, does.
  if (!isParseError(ec)) co_return After::close;
  // Named rather than a temporary: g++ 12 frees a temporary of a conditional
  // in a co_await twice.
  HttpReply refusal = headRefusal(ec, bufferedText());
  co_return co_await refuse(refusal);
}

net::awaitable<bool> HttpConnection::growHead(HeldHead& large, Clock::time_point deadline) {
  // Heads that waited for more while holding room could, enough of them,
  // hold all of it with none able to finish: only one that holds none waits.
  if (large.holdsRoom()) co_return large.grow(kHeadStepBytes);
  // Until its head is in, a request needs more.
  RoomBudget::Room room = co_await waits_.roomFor(services_.requestMemory, kHeadStepBytes, 1, deadline, {});
  if (!room) co_return false;
  large.hold(std::move(room));
  co_return true;
}

net::awaitable<HttpConnection::After> HttpConnection::answer(RequestParser& parser, Clock::time_point begun) {
  auto writeDeadline = Clock::now() + services_.timeouts.write;
  HttpReply reply;
  bool keepAlive = false;
  if (auto refusal = fieldCountRefusal(parser.head(), parser.version())) {
    reply = std::move(*refusal);
  } else if (auto refusal = transferCodingRefusal(parser.head(), parser.chunked())) {
    // Where the body ends is unknown, so nothing after it can be read.
    reply = std::move(*refusal);
  } else {
    reply = co_await respond(parser, begun, writeDeadline);
    // Body bytes left unread would be taken for the next request.
    keepAlive = parser.keep_alive() && parser.is_done() && !services_.stopping;
  }
  ReplyForm form{.version = parser.version(), .keepAlive = keepAlive, .headOnly = parser.head().method == "HEAD"};
  // Idle from before the peer can have seen the reply, so that it counts as
  // idle longer than a connection it opens after it.
  auto replyBegun = Clock::now();
  bool written = co_await write(reply, form, writeDeadline);
  if (!written) co_return After::close;
  if (!keepAlive) co_return After::linger;
  stand(ConnectionStanding::Phase::idle, replyBegun);
  services_.wentIdle();
  co_return After::next;
}

net::awaitable<HttpReply> HttpConnection::respond(RequestParser& parser, Clock::time_point begun,
                                                  Clock::time_point writeDeadline) {
  const HttpRequest& head = parser.head();
  std::string_view path = targetPath(head.target);
  if (path == "/healthz") co_return HttpReply{200, "text/plain; charset=utf-8", "ok", {}};
  if (path != "/mcp") co_return plainReply(404, "404 page not found");
  if (auto refusal = services_.handler.admit(head)) co_return std::move(*refusal);

  auto length = parser.content_length();
  if (length && *length > kMaxMessageBytes) co_return plainReply(413, "message too large");
  std::variant<HttpReply, ToolCall> answer;
  {
    HeldBody body(parser, services_.requestMemory);
    if (auto refusal = co_await readBody(parser, body, begun + services_.timeouts.read, writeDeadline)) {
      co_return std::move(*refusal);
    }
    // The reply cannot be written after its deadline, so the work ends there.
    setDeadline(writeDeadline);
    answer = services_.handler.answer(parser.body());
  }
  if (auto* reply = std::get_if<HttpReply>(&answer)) co_return std::move(*reply);
  co_return co_await runCall(head, std::get<ToolCall>(answer), writeDeadline);
}

net::awaitable<std::optional<HttpReply>> HttpConnection::readBody(RequestParser& parser, HeldBody& held,
                                                                  Clock::time_point readDeadline,
                                                                  Clock::time_point writeDeadline) {
  if (parser.is_done()) co_return std::nullopt;
  auto length = parser.content_length();
  size_t most = length ? static_cast<size_t>(*length) : kMaxMessageBytes;
  // Room past a small body's goes only to a bearer the platform accepts
  // (its organisation, or the token, owns the room); a body declared that
  // large is not read at all before.
  std::string owner;
  if (length && most > kSmallBodyBytes) {
    if (auto refusal = co_await acceptedBearer(parser, owner, readDeadline)) co_return refusal;
  }
  if (expectsContinue(parser.head(), parser.version())) {
    if (!co_await writeBytes("HTTP/1.1 100 Continue\r\n\r\n", writeDeadline)) co_return plainReply(400, "read body");
  }
  parser.eager(true);
  // As much as a small body is read without room, so that small requests
  // never wait behind large ones.
  parser.reserveBody(std::min(most, kSmallBodyBytes));
  if (auto refusal = co_await readBodyAtPace(parser, kSmallBodyBytes, readDeadline)) co_return refusal;
  if (parser.is_done()) co_return std::nullopt;
  if (owner.empty()) {
    if (auto refusal = co_await acceptedBearer(parser, owner, readDeadline)) co_return refusal;
  }
  // The rest waits on the socket until there is room for all the body may
  // hold: a chunked one may grow to the limit.
  RoomBudget::Room room =
      co_await waits_.roomFor(services_.requestMemory, most, parser.stillToCome(bufferedText()), readDeadline, owner);
  if (!room) co_return readBusyReply("request bodies");
  parser.reserveBody(room.units());
  held.hold(std::move(room));
  co_return co_await readBodyAtPace(parser, kNoAllowance, readDeadline);
}

net::awaitable<std::optional<HttpReply>> HttpConnection::readBodyAtPace(RequestParser& parser, size_t allowance,
                                                                        Clock::time_point readDeadline) {
  const BodyPaceRule& rule = services_.timeouts.bodyPace;
  BodyPace pace(rule, Clock::now(), received_);
  for (;;) {
    setDeadline(std::min(readDeadline, pace.windowEnd()));
    error_code ec = co_await readUntil(parser, Until::end, allowance);
    if (!ec) co_return std::nullopt;
    if (ec == http::error::body_limit) co_return plainReply(413, "message too large");
    // Cut short at the end of a window, before the read deadline.
    if (ec != net::error::operation_aborted || Clock::now() >= readDeadline) co_return plainReply(400, "read body");
    if (!pace.keptPace(Clock::now(), received_)) co_return slowBodyReply(rule);
  }
}

net::awaitable<std::optional<HttpReply>> HttpConnection::acceptedBearer(const RequestParser& parser,
                                                                        std::string& owner,
                                                                        Clock::time_point readDeadline) {
  if (services_.stopping) co_return stoppingReply();
  // Whatever the line of checks does, the request waits no longer than
  // the check's time.
  auto deadline = std::min(readDeadline, Clock::now() + services_.timeouts.check);
  // The request was admitted with a token.
  std::string token = bearerToken(parser.head());
  stand(ConnectionStanding::Phase::checking, Clock::now());
  // Closable now for a newcomer's slot.
  services_.wentIdle();
  std::optional<BearerVerdict> verdict = co_await waits_.verdictOn(
      services_.bearers, token, peer_, parser.stillToCome(bufferedText()), deadline, services_.stopping);
  stand(ConnectionStanding::Phase::request, Clock::now());
  // None for a peer that left (which gets no reply: the connection is
  // closed), a stop, or a check whose time is up.
  if (!verdict) co_return services_.stopping ? stoppingReply() : *bearerRefusal(BearerStanding::unknown);
  if (auto refusal = bearerRefusal(verdict->standing)) co_return refusal;
  owner = roomOwner(token, *verdict);
  co_return std::nullopt;
}

std::string HttpConnection::roomOwner(const std::string& token, const BearerVerdict& verdict) {
  std::string org = verdict.org;
  if (org.empty() && verdict.scoped) org = services_.owners.find(token).value_or("");
  // The tokens of one organisation share its room. Those of none known share
  // that of the address they come from: they may cost a caller nothing to
  // mint, and a crowd at one address must leave room to callers elsewhere.
  return org.empty() ? "address " + peer_ : "org " + org;
}

net::awaitable<HttpConnection::After> HttpConnection::refuse(const HttpReply& refusal) {
  bool written = co_await write(refusal, {}, Clock::now() + services_.timeouts.write);
  co_return written ? After::linger : After::close;
}

net::awaitable<void> HttpConnection::linger() {
  error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_send, ignored);
  // Closable at once for another's slot: it serves no one any more.
  stand(ConnectionStanding::Phase::idle, Clock::time_point());
  setDeadline(Clock::now() + kLinger);
  for (size_t dropped = 0; dropped < kLingerBytes; dropped += buffer_.size()) {
    buffer_.consume(buffer_.size());
    if (co_await readSome(kReadChunk)) break;
  }
}

net::awaitable<HttpReply> HttpConnection::runCall(const HttpRequest& head, const ToolCall& call,
                                                  Clock::time_point writeDeadline) {
  Context ctx = services_.requests.withTimeout(writeDeadline - Clock::now());
  watchForHangUp(ctx);
  // The coroutine waits for the thread, so what the work points to lives.
  auto reply = co_await onCallThread(
      services_.calls, [&handler = services_.handler, &ctx, &head, &call] { return handler.run(ctx, head, call); });
  watching_ = false;
  error_code ignored;
  socket_.cancel(ignored);
  co_return reply ? std::move(*reply) : jsonReply(busyReply(call, services_.calls.limit()));
}

// A client that goes away makes its socket readable: at its end of stream the
// call is cancelled. Bytes of a next request make it readable too and are
// left for later; a wake-up with nothing to read waits again.
void HttpConnection::watchForHangUp(const Context& ctx) {
  watching_ = true;
  socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this(), ctx](const error_code& ec) {
    if (ec || !self->watching_) return;
    char byte;
    ssize_t n = ::recv(self->socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      ctx.cancel();
    } else if (n < 0) {
      self->watchForHangUp(ctx);
    }
  });
}

}  // namespace vorn::mcp
