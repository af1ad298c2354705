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

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "mcp/bearer_checks.h"
#include "mcp/hang_up_watcher.h"
#include "mcp/room_budget.h"

namespace vorn::mcp {

// What a request waits for while it reads nothing: the verdict on its bearer
// token, or room in the request memory. Meanwhile its peer is watched: once
// it has left (see peerHasLeft), the connection is closed and the wait ends,
// so that nothing is checked or held for a caller that has gone. `needed`
// is what the request still needs from the socket past what the
// connection's buffer holds. Used on the connection's executor only.
class RequestWaits {
 public:
  using Clock = std::chrono::steady_clock;

  // `leave` closes the connection, whose socket this watches.
  RequestWaits(boost::asio::ip::tcp::socket& socket, HangUpWatcher& watcher, std::function<void()> leave);
  RequestWaits(const RequestWaits&) = delete;
  RequestWaits& operator=(const RequestWaits&) = delete;

  // The verdict on the token, asked for the peer address, by the deadline;
  // none, the ask withdrawn, when the peer left first, `stopping` was set
  // or the deadline passed.
  boost::asio::awaitable<std::optional<BearerVerdict>> verdictOn(BearerChecks& checks, const std::string& token,
                                                                 const std::string& peer, uint64_t needed,
                                                                 Clock::time_point deadline,
                                                                 const std::atomic<bool>& stopping);
  // Room for this many bytes, for the owner (see RoomBudget::ask); none when
  // the deadline came first or the connection was closed.
  boost::asio::awaitable<RoomBudget::Room> roomFor(RoomBudget& budget, size_t bytes, uint64_t needed,
                                                   Clock::time_point deadline, std::string owner);
  // Has the wait under way look again at what it waits for, such as a
  // connection closed or a server that stops.
  void wake();
  // Ends the watch of the peer; before the socket closes.
  void stopWatching() { watch_.drop(); }

 private:
  // Watches the peer for as long as it lives.
  class Watching {
   public:
    explicit Watching(RequestWaits& waits) : waits_(waits) {}
    ~Watching() { waits_.stopWatching(); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

   private:
    RequestWaits& waits_;
  };

  // None, the connection closed, when the peer has left already; else the
  // peer is watched for as long as what it gives lives.
  std::optional<Watching> watchForLeaving(uint64_t needed);
  // Wakes the wait from any thread.
  std::function<void()> waker() const;

  boost::asio::ip::tcp::socket& socket_;
  HangUpWatcher& watcher_;
  std::function<void()> leave_;
  // What a wait sleeps on, cut short when what it waits for comes, when the
  // peer leaves or by a stop; shared with the wakers that other threads call.
  std::shared_ptr<boost::asio::steady_timer> timer_;
  HangUpWatcher::Watch watch_;
};

}  // namespace vorn::mcp
