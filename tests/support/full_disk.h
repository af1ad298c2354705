#pragma once

#include <atomic>
#include <cstddef>
#include <limits>

#include "base/files.h"
#include "support/scoped_override.h"

namespace vorn::testing {

// A file system that runs out of room, for the file layer of this process
// while the object lives: bytes that lengthen a file take room, bytes written
// over what a file holds already take none, and once the room is spent the
// rest of a write is refused with "no space left on device" after what fit
// was written, as a full disk does.
class FullDisk {
 public:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

  explicit FullDisk(size_t room = 0);

  // Replaces the room left; safe from another thread, such as a fake
  // server's handler while a write waits for its reply.
  void setRoom(size_t room) { room_ = room; }

 private:
  void put(int fd, std::string_view data);

  std::atomic<size_t> room_;
  ScopedOverride<decltype(files::putBytes)> override_;
};

}  // namespace vorn::testing
