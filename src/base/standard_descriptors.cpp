#include "base/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {

namespace {

// Set once, before any other thread runs.
bool closedAtStart[3] = {false, false, false};

}  // namespace

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Takes the lowest free number: this one, as those below it are open.
    if (::open("/dev/null", O_RDWR) == fd) closedAtStart[fd] = true;
  }
}

bool wasClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

}  // namespace vorn
