/*
 * Suspends a request's coroutine on one timer until its verdict or room comes, the peer leaves or
 * the deadline passes. Each wait first sets up a watch on the socket, then sleeps with the
 * deadline as the timer's expiry. Cancelling the timer means only "look again": the woken loop
 * tests its conditions afresh. Wakers post that cancel to the timer's executor instead of touching
 * the timer themselves.
 */
#include "mcp/request_waits.h"

#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mcp/peer_left.h"
#include "mcp/room_wait.h"

namespace vorn::mcp {

namespace net = boost::asio;
using error_code = boost::system::error_code;

RequestWaits::RequestWaits(net::ip::tcp::socket& socket, HangUpWatcher& watcher, std::function<void()> leave)
    : socket_(socket), watcher_(watcher), leave_(std::move(leave)),
      timer_(std::make_shared<net::steady_timer>(socket.get_executor())) {}

net::awaitable<std::optional<BearerVerdict>> RequestWaits::verdictOn(BearerChecks& checks, const std::string& token,
                                                                    const std::string& peer, uint64_t needed,
                                                                    Clock::time_point deadline,
                                                                    const std::atomic<bool>& stopping) {
  std::optional<Watching> watching = watchForLeaving(needed);
  if (!watching) co_return std::nullopt;
  struct Given {
    std::mutex mutex;
    std::optional<BearerVerdict> verdict;
  };
  // Shared with the callback, which may still run after this coroutine has given up and its frame
  // is gone.
  auto given = std::make_shared<Given>();
  auto verdict = [&given] {
    std::lock_guard lock(given->mutex);
    return given->verdict;
  };
  BearerChecks::Ask asked = checks.ask(token, peer, [given, wakeUp = waker()](const BearerVerdict& verdict) {
    {
      std::lock_guard lock(given->mutex);
      given->verdict = verdict;
    }
    // The verdict is stored and the lock released first, so the woken loop finds the answer.
    wakeUp();
  });
  timer_->expires_at(deadline);
  // A cancel left over from an earlier wait wakes it too early: it waits on.
  while (!verdict() && socket_.is_open() && !stopping && Clock::now() < deadline) {
    error_code ignored;
    // A cancelled wait completes with an error; redirecting it keeps a wake-up from being thrown
    // as an exception.
    co_await timer_->async_wait(net::redirect_error(net::use_awaitable, ignored));
  }
  // Read once more, so a verdict that came just as the deadline passed still counts.
  std::optional<BearerVerdict> answer = verdict();
  // An answer that is under way all the same finds the wait over.
  if (!answer) checks.withdraw(asked);
  co_return answer;
}

net::awaitable<RoomBudget::Room> RequestWaits::roomFor(RoomBudget& budget, size_t bytes, uint64_t needed,
                                                      Clock::time_point deadline, std::string owner) {
  std::optional<Watching> watching = watchForLeaving(needed);
  if (!watching) co_return RoomBudget::Room();
  // Awaited here rather than handed on, so that the watch lives until the wait for room ends.
  co_return co_await awaitRoom(
      budget, bytes, *timer_, waker(), deadline, [this] { return socket_.is_open(); }, std::move(owner));
}

void RequestWaits::wake() { timer_->cancel(); }

std::optional<RequestWaits::Watching> RequestWaits::watchForLeaving(uint64_t needed) {
  if (!socket_.is_open() || peerHasLeft(socket_.native_handle(), needed)) {
    leave_();
    return std::nullopt;
  }
  // Without room for the socket in the watch, the wait goes unwatched.
  watch_ = watcher_.watch(socket_.native_handle(), [this, needed] {
    // One that closed its side having sent all the request needs waits for
    // the reply.
    if (socket_.is_open() && peerHasLeft(socket_.native_handle(), needed)) {
      // Closing comes first: the wait that is then woken finds the socket closed and ends.
      leave_();
      wake();
    }
  });
  return std::optional<Watching>(std::in_place, *this);
}

std::function<void()> RequestWaits::waker() const {
  // Holds the timer weakly, since a waker may outlive the connection, and keeps its own copy of
  // the executor to post to.
  return [timer = std::weak_ptr<net::steady_timer>(timer_), executor = timer_->get_executor()] {
    net::post(executor, [timer] {
      if (auto waiting = timer.lock()) waiting->cancel();
    });
  };
}

}  // namespace vorn::mcp
