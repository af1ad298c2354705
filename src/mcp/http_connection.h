#pragma once

#include <utility>  // before Asio, whose awaitable needs std::exchange

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "base/context.h"
#include "mcp/bearer_checks.h"
#include "mcp/call_threads.h"
#include "mcp/connection_choice.h"
#include "mcp/http_handler.h"
#include "mcp/http_limits.h"
#include "mcp/project_owners.h"
#include "mcp/request_waits.h"
#include "mcp/room_budget.h"

namespace vorn::mcp {

class HeldBody;
class HeldHead;
class RequestParser;

// How a reply goes out: in the request's HTTP version, the connection kept
// open after it or not, its body left out (for HEAD) or not.
struct ReplyForm {
  unsigned version = 11;
  bool keepAlive = false;
  bool headOnly = false;
};

// What the connections of one server share; all of it outlives them.
struct ConnectionServices {
  const HTTPHandler& handler;
  const HttpTimeouts& timeouts;
  CallThreads& calls;
  BearerChecks& bearers;
  ProjectOwners& owners;
  RoomBudget& requestMemory;  // bytes of the bodies and large heads being read
  const Context& requests;    // every request's context derives from it
  const std::atomic<bool>& stopping;
  // Called when a connection goes idle after a reply, or begins to wait for
  // a check, from its executor: it may be closed for a slot now.
  const std::function<void()>& wentIdle;
};

// One connection's requests, one after the other, until the peer leaves or
// stalls, a reply closes it or the server stops. Used on the connection's
// executor only, but for its standing.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  using Clock = std::chrono::steady_clock;

  // Idle, as a connection that has sent nothing, since it was accepted;
  // its peer watched by `watcher`, of its executor, while a request waits.
  HttpConnection(boost::asio::ip::tcp::socket socket, const ConnectionServices& services, HangUpWatcher& watcher,
                 Clock::time_point accepted);

  // Reads, answers and writes until the connection is done. Parsing runs
  // here, never in a completion of Asio's, so whatever it throws reaches
  // the caller, who ends this connection alone.
  boost::asio::awaitable<void> serve();
  // Closes the connection unless a request is in flight past the check of
  // its bearer token (between its head and its reply), for a server that
  // needs its slot; whether it did. One that waits for its check ends it.
  bool closeUnlessInFlight();
  // For a server that stops: closes the connection when it waits for a
  // request, and has a request that waits for its check answered at once
  // (503, closing); one in flight past its check goes on.
  void stopServing();
  void close();
  // Where it stands between requests; from any thread.
  ConnectionStanding standing() const;
  boost::asio::any_io_executor executor() { return socket_.get_executor(); }

 private:
  enum class Until { head, end };
  // What a connection does once a request is done: go on to the next,
  // close at once (its peer left or stalled, or the reply could not be
  // written), or close after lingering (a reply ended it).
  enum class After { next, close, linger };

  // Waits for the first byte of the next request, past any empty lines, at
  // most until `quietUntil`; false when the peer left or stayed quiet.
  boost::asio::awaitable<bool> requestBegins(Clock::time_point quietUntil);
  // Reads a request, answers it and writes the reply.
  boost::asio::awaitable<After> serveRequest();
  // Reads the request's head by its deadline, past its allowance only with
  // room in the request memory. Nothing when it is in; else how the
  // connection ends, once the refusal that is due has been written.
  boost::asio::awaitable<std::optional<After>> readHead(RequestParser& parser, HeldHead& large,
                                                        Clock::time_point deadline);
  // One more step of room for a head past its allowance; false when it
  // cannot be had.
  boost::asio::awaitable<bool> growHead(HeldHead& large, Clock::time_point deadline);
  // Answers the request whose head was read and writes the reply; one that
  // goes on to the next request is idle from the reply's start.
  boost::asio::awaitable<After> answer(RequestParser& parser, Clock::time_point begun);
  // The reply to a request whose framing is sound.
  boost::asio::awaitable<HttpReply> respond(RequestParser& parser, Clock::time_point begun,
                                            Clock::time_point writeDeadline);
  // Reads the body by its deadline, past a small body's size only for a
  // bearer the platform accepts, and with room for it in the request
  // memory; the refusal when it could not be read whole.
  boost::asio::awaitable<std::optional<HttpReply>> readBody(RequestParser& parser, HeldBody& held,
                                                            Clock::time_point readDeadline,
                                                            Clock::time_point writeDeadline);
  // Reads the body until it is in or holds the allowance, at the pace of the
  // rule and by the deadline; the refusal when it could not.
  boost::asio::awaitable<std::optional<HttpReply>> readBodyAtPace(RequestParser& parser, size_t allowance,
                                                                  Clock::time_point readDeadline);
  // Asks whether the platform accepts the request's bearer token, and when
  // it does, gives who owns the body's room (see roomOwner); else the
  // refusal. Waits at most the check's time and the read deadline, standing
  // as checking, its peer watched meanwhile (see RequestWaits); a peer that
  // left, a stop or the end of that time withdraws the ask.
  boost::asio::awaitable<std::optional<HttpReply>> acceptedBearer(const RequestParser& parser, std::string& owner,
                                                                  Clock::time_point readDeadline);
  // Who pays for the body's room, for a token the platform accepts: the
  // organisation it named, else that of the projects of a token scoped to
  // them once it has been looked up, else the address the request came from.
  std::string roomOwner(const std::string& token, const BearerVerdict& verdict);
  // Writes a reply after which the connection closes, lingering once it
  // has been written.
  boost::asio::awaitable<After> refuse(const HttpReply& refusal);
  // Before the connection closes after a reply: stops sending, then reads
  // and drops what the peer still sends for a short span, so that a peer
  // still sending its request is not reset before it has read the reply.
  boost::asio::awaitable<void> linger();
  boost::asio::awaitable<HttpReply> runCall(const HttpRequest& head, const ToolCall& call,
                                            Clock::time_point writeDeadline);
  // Feeds the parser what the buffer holds and then what arrives, until the
  // head or the whole request is in: the parser's error, or the socket's
  // when the peer left or the deadline passed. Given an allowance, a read
  // goes no further than that: once what it holds (the head's fields and the
  // buffer, or the body's own bytes) reaches it, or a body's framing fills
  // the buffer, it ends without an error, not done.
  boost::asio::awaitable<boost::system::error_code> readUntil(RequestParser& parser, Until until,
                                                              size_t allowance = SIZE_MAX);
  boost::asio::awaitable<boost::system::error_code> readSome(size_t most);
  // What was received and not yet taken.
  std::string_view bufferedText() const;
  boost::asio::awaitable<bool> write(const HttpReply& reply, const ReplyForm& form, Clock::time_point deadline);
  boost::asio::awaitable<bool> writeBytes(std::string_view bytes, Clock::time_point deadline);

  // When the deadline passes, what waits on the socket is cancelled; the
  // socket stays open, so that a reply can still be written under the next.
  void setDeadline(Clock::time_point deadline);
  // Cancels the call's context when the client goes away while it runs.
  void watchForHangUp(const Context& ctx);
  void stand(ConnectionStanding::Phase phase, Clock::time_point since);

  // Closes the socket, its watch ended first.
  void closeSocket();

  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer timer_;
  RequestWaits waits_;  // after the socket it watches, so that it goes first
  Clock::time_point deadline_;
  boost::beast::flat_buffer buffer_;
  const ConnectionServices& services_;
  const std::string peer_;  // the address the connection came from
  bool watching_ = false;  // for a hang-up, while a call runs
  // The standing, read from other threads.
  std::atomic<uint64_t> received_{0};   // bytes read from the socket
  std::atomic<uint64_t> headStart_{0};  // what was received before the head
  std::atomic<ConnectionStanding::Phase> phase_{ConnectionStanding::Phase::idle};
  std::atomic<Clock::rep> since_;
};

}  // namespace vorn::mcp
