#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <limits>
#include <map>
#include <utility>

#include "base/files.h"
#include "support/scoped_override.h"

namespace vorn::testing {

// A file system that runs out of room, for the file layer of this process
// while the object lives: bytes that lengthen a file take room, and once the
// room is spent the rest of a write is refused with "no space left on
// device" after what fit was written, as a full disk does. Room set aside
// (files::preallocate) takes room when it is set aside, all of it or none,
// and bytes written into it take none. Bytes written over what a file holds
// take none where blocks are overwritten in place, and take room where they
// are copied on write. New files take none of it: they are counted apart,
// as inodes are, and refused with "no space left on device" once the disk
// has no inode left (setInodesLeft).
class FullDisk {
 public:
  static constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

  enum class Blocks { overwrittenInPlace, copiedOnWrite };

  explicit FullDisk(size_t room = 0, Blocks blocks = Blocks::overwrittenInPlace,
                    files::Preallocation preallocation = files::Preallocation::setAside);

  // Replaces the room left; safe from another thread, such as a fake
  // server's handler while a write waits for its reply.
  void setRoom(size_t room) { room_ = room; }
  // Whether the disk can still make new files.
  void setInodesLeft(bool left) { inodesLeft_ = left; }

 private:
  // What of `wanted` bytes the room left gives, taken from it.
  size_t take(size_t wanted);
  // How many of the `size` bytes written at `at` take no room.
  size_t takingNoRoom(const struct stat& file, off_t at, size_t size) const;
  void put(int fd, std::string_view data);
  files::Preallocation setAside(int fd, size_t bytes);

  std::atomic<size_t> room_;
  std::atomic<bool> inodesLeft_ = true;
  Blocks blocks_;
  files::Preallocation preallocation_;
  // The room set aside in each file (device, inode): from, to.
  std::map<std::pair<dev_t, ino_t>, std::pair<size_t, size_t>> setAside_;
  ScopedOverride<decltype(files::putBytes)> putOverride_;
  ScopedOverride<decltype(files::preallocate)> preallocateOverride_;
  ScopedOverride<decltype(files::createNew)> createOverride_;
};

}  // namespace vorn::testing
