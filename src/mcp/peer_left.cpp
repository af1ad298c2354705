#include "mcp/peer_left.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vorn::mcp {

bool peerHasLeft(int fd, uint64_t needed) {
  pollfd entry{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&entry, 1, 0) <= 0) return false;
  if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  if (!(entry.revents & POLLRDHUP)) return false;
  // The peer has closed its side: what it sent before is all that comes.
  int available = 0;
  if (::ioctl(fd, FIONREAD, &available) != 0) return true;
  return static_cast<uint64_t>(available) < needed;
}

int hangUpNotice(int socket) {
  int notice = ::epoll_create1(EPOLL_CLOEXEC);
  if (notice < 0) return -1;
  // Errors and a hang-up of both sides come whatever is asked for.
  epoll_event interest{};
  interest.events = EPOLLRDHUP;
  if (::epoll_ctl(notice, EPOLL_CTL_ADD, socket, &interest) != 0) {
    ::close(notice);
    return -1;
  }
  return notice;
}

}  // namespace vorn::mcp
