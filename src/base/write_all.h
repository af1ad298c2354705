#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

// What writeAll does when the descriptor refuses the rest of the buffer.
enum class WriteErrors {
  // Throws Error with the system's text of the failure.
  raise,
  // Stops and gives the failure back, for the caller to keep, word or drop.
  giveBack,
};

struct WriteResult {
  std::size_t written = 0;
  int error = 0;  // errno of the write that failed; 0 once all was written
};

// Writes the whole buffer to fd, going on after a partial write and after
// one that a signal interrupted (EINTR). A write that takes nothing counts
// as failed (EIO); on a non-blocking descriptor that is full, the failure is
// EAGAIN. Allocates nothing and, with giveBack, never throws, so it serves a
// terminate handler too.
WriteResult writeAll(int fd, std::string_view data, WriteErrors errors);

}  // namespace vorn
