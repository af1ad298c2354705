/*
 * Loops over write(2) until the buffer is out or the descriptor refuses more, counting bytes so
 * that a failure still tells how far it got.
 */
#include "base/write_all.h"

#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "base/files.h"

namespace vorn {

WriteResult writeAll(int fd, std::string_view data, WriteErrors errors) {
  WriteResult result;
  while (result.written < data.size()) {
    ssize_t n = ::write(fd, data.data() + result.written, data.size() - result.written);
    if (n > 0) {
      result.written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A write that returned 0 leaves no meaningful errno.
    result.error = n < 0 ? errno : EIO;
    if (errors == WriteErrors::raise) throw Error(files::systemError(result.error));
    break;
  }
  return result;
}

}  // namespace vorn
