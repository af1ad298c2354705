#include "mcp/hang_up_watcher.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <boost/system/error_code.hpp>

#include "base/error.h"
#include "base/files.h"

namespace vorn::mcp {

namespace {

int newNoticeSet() {
  int notices = ::epoll_create1(EPOLL_CLOEXEC);
  if (notices < 0) throw Error("watch waiting connections: " + files::systemError(errno));
  return notices;
}

}  // namespace

HangUpWatcher::Watch::Watch(Watch&& other) noexcept
    : watcher_(std::exchange(other.watcher_, nullptr)), id_(std::exchange(other.id_, 0)) {}

HangUpWatcher::Watch& HangUpWatcher::Watch::operator=(Watch&& other) noexcept {
  if (this != &other) {
    drop();
    watcher_ = std::exchange(other.watcher_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

HangUpWatcher::Watch::~Watch() { drop(); }

void HangUpWatcher::Watch::drop() {
  if (HangUpWatcher* watcher = std::exchange(watcher_, nullptr)) watcher->unwatch(id_);
}

HangUpWatcher::HangUpWatcher(const boost::asio::any_io_executor& loop) : notices_(loop) {
  int notices = newNoticeSet();
  boost::system::error_code ec;
  notices_.assign(notices, ec);
  if (ec) {
    ::close(notices);
    throw Error("watch waiting connections: " + ec.message());
  }
  awaitNotices();
}

HangUpWatcher::Watch HangUpWatcher::watch(int socket, std::function<void()> hungUp) {
  uint64_t id = nextId_++;
  auto place = watched_.try_emplace(id, Watched{socket, std::move(hungUp)}).first;
  // Errors and a hang-up of both sides come whatever is asked for; once
  // told, the socket is told no more, its closed side staying closed.
  epoll_event interest{};
  interest.events = EPOLLRDHUP | EPOLLONESHOT;
  interest.data.u64 = id;
  if (::epoll_ctl(notices_.native_handle(), EPOLL_CTL_ADD, socket, &interest) != 0) {
    watched_.erase(place);
    return {};
  }
  return {*this, id};
}

void HangUpWatcher::awaitNotices() {
  // Waits again before it takes the notices that are there: Asio wakes the
  // wait only as the set turns readable, so that one coming after those
  // taken must find it waiting.
  notices_.async_wait(boost::asio::posix::stream_descriptor::wait_read, [this](const boost::system::error_code& ec) {
    // Cancelled as the watcher goes.
    if (!ec) awaitNotices();
  });
  takeNotices();
}

void HangUpWatcher::takeNotices() {
  std::array<epoll_event, 64> notices;
  int taken = 0;
  do {
    taken = ::epoll_wait(notices_.native_handle(), notices.data(), static_cast<int>(notices.size()), 0);
    for (int n = 0; n < taken; ++n) {
      auto place = watched_.find(notices[n].data.u64);
      // Dropped by a watch called before it.
      if (place == watched_.end()) continue;
      std::function<void()> hungUp = std::move(place->second.hungUp);
      unwatch(place->first);
      hungUp();
    }
  } while (taken == static_cast<int>(notices.size()));
}

void HangUpWatcher::unwatch(uint64_t id) {
  auto place = watched_.find(id);
  if (place == watched_.end()) return;
  ::epoll_ctl(notices_.native_handle(), EPOLL_CTL_DEL, place->second.socket, nullptr);
  watched_.erase(place);
}

}  // namespace vorn::mcp
