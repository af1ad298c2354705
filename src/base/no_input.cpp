/*
 * Checks a descriptor's state at start, access mode and type before a trial read, and gives the
 * first hindrance found as the reason.
 */
#include "base/no_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "base/console.h"
#include "base/error.h"
#include "base/files.h"
#include "base/standard_descriptors.h"

namespace vorn {

std::optional<std::string> whyNoInput(int fd) {
  if (wasClosedAtStart(fd)) return "it was closed when vornctl started";
  int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1) return "it is closed";
  // The access mode is a field of values, not single flags, so it is masked out and compared.
  if ((flags & O_ACCMODE) == O_WRONLY) return "it is open for writing only";
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return "it is a folder";
  if (console::isTerminal(fd)) return std::nullopt;
  // Takes nothing and waits for nothing, but fails as a read would where
  // the descriptor holds no readable thing.
  char none = 0;
  // An interrupted read, or a non-blocking descriptor with no data yet, may still succeed later,
  // so these errors are no reason.
  if (::read(fd, &none, 0) < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
    return "reading it fails: " + files::systemError(errno);
  }
  return std::nullopt;
}

void requireStandardInput(std::string_view whatToDo) {
  if (auto why = whyNoInput(STDIN_FILENO)) {
    throw Error(fmt::format("standard input cannot be read: {} — {}", *why, whatToDo));
  }
}

}  // namespace vorn
