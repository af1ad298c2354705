#pragma once

#include <utility>  // before Asio, whose awaitable needs std::exchange

#include <cstdint>
#include <functional>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

namespace vorn::mcp {

// Watches the sockets of the connections of one event loop whose requests
// wait, reading nothing, for a peer that closes its side or breaks the
// connection. One descriptor watches them all, so that a waiting request
// holds none but its socket. Bytes that arrive, which a waiting request
// leaves unread, wake no one: a wait for the socket itself to be readable
// would wake at once, again and again. Used on its loop only.
class HangUpWatcher {
 public:
  // A socket watched until the watch is dropped, which its owner does before
  // the socket closes: a later socket may get its number.
  class Watch {
   public:
    Watch() = default;
    Watch(Watch&& other) noexcept;
    Watch& operator=(Watch&& other) noexcept;
    ~Watch();

    // Whether a socket is watched.
    explicit operator bool() const { return watcher_ != nullptr; }
    void drop();

   private:
    friend class HangUpWatcher;
    Watch(HangUpWatcher& watcher, uint64_t id) : watcher_(&watcher), id_(id) {}

    HangUpWatcher* watcher_ = nullptr;
    uint64_t id_ = 0;
  };

  // Throws when the system gives no descriptor for the watch.
  explicit HangUpWatcher(const boost::asio::any_io_executor& loop);
  HangUpWatcher(const HangUpWatcher&) = delete;
  HangUpWatcher& operator=(const HangUpWatcher&) = delete;

  // Calls `hungUp` on the loop once the socket's peer has closed its side or
  // the connection has broken, at once when it has already; once, and never
  // after the watch was dropped. An empty watch, the socket unwatched, when
  // the system cannot take it.
  Watch watch(int socket, std::function<void()> hungUp);
  // How many sockets are watched.
  size_t watched() const { return watched_.size(); }

 private:
  struct Watched {
    int socket;
    std::function<void()> hungUp;
  };

  void awaitNotices();
  // Takes the notices that have come and calls their watches.
  void takeNotices();
  void unwatch(uint64_t id);

  boost::asio::posix::stream_descriptor notices_;
  std::unordered_map<uint64_t, Watched> watched_;
  uint64_t nextId_ = 1;
};

}  // namespace vorn::mcp
