#include "mcp/peer_left.h"

#include <poll.h>
#include <sys/ioctl.h>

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

}  // namespace vorn::mcp
