/*
 * Swaps the file layer's write, preallocate and create functions for ones that charge a shared
 * counter of bytes, room_. A write first works out which of its bytes cost nothing, charges the
 * rest, writes what fits and then fails with ENOSPC. Preallocation charges its whole range at once
 * and notes it by device and inode, which is where later writes find that it is already paid for.
 */
#include "support/full_disk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/write_all.h"

namespace vorn::testing {

namespace {

struct stat statOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw Error(files::systemError(errno));
  return st;
}

}  // namespace

FullDisk::FullDisk(size_t room, Blocks blocks, files::Preallocation preallocation)
    : room_(room),
      blocks_(blocks),
      preallocation_(preallocation),
      putOverride_(files::putBytes, [this](int fd, std::string_view data) { put(fd, data); }),
      preallocateOverride_(files::preallocate, [this](int fd, size_t bytes) { return setAside(fd, bytes); }),
      createOverride_(files::createNew, [this, create = files::createNew](const std::string& path, mode_t mode) {
        // create was captured before the override took its place, so this call reaches the earlier
        // function and not this lambda again.
        if (inodesLeft_) return create(path, mode);
        errno = ENOSPC;
        return -1;
      }) {}

size_t FullDisk::take(size_t wanted) {
  size_t room = room_;
  // Unlimited room is a marker and not an amount, so it is never counted down.
  if (room == kUnlimited) return wanted;
  size_t taken = std::min(wanted, room);
  room_ = room - taken;
  return taken;
}

size_t FullDisk::takingNoRoom(const struct stat& file, off_t at, size_t size) const {
  auto start = static_cast<size_t>(at);
  // Counts the bytes from the write's start to the end of a range, and none if the start lies
  // outside it.
  auto run = [&](size_t from, size_t to) { return start >= from && start < to ? std::min(size, to - start) : 0; };
  auto found = setAside_.find({file.st_dev, file.st_ino});
  size_t inSetAside = found == setAside_.end() ? 0 : run(found->second.first, found->second.second);
  if (blocks_ == Blocks::copiedOnWrite) return inSetAside;
  // A file grown by setAside covers its set-aside range as well, so a sum would count those bytes
  // twice.
  return std::max(inSetAside, run(0, static_cast<size_t>(file.st_size)));
}

void FullDisk::put(int fd, std::string_view data) {
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) throw Error(files::systemError(errno));
  size_t free = takingNoRoom(statOf(fd), at, data.size());
  size_t wanted = data.size() - free;
  // With 10 bytes in the file, room 3 and blocks overwritten in place, 8 bytes written at 6 have 4
  // free and want 4. They get 3, so 7 are written before the error.
  size_t taken = take(wanted);
  writeAll(fd, data.substr(0, free + taken), WriteErrors::raise);
  if (taken < wanted) throw Error(files::systemError(ENOSPC));
}

files::Preallocation FullDisk::setAside(int fd, size_t bytes) {
  if (preallocation_ == files::Preallocation::unsupported) return preallocation_;
  struct stat st = statOf(fd);
  auto size = static_cast<size_t>(st.st_size);
  if (bytes <= size) return preallocation_;
  size_t room = room_;
  // Checked before anything is taken, so a refusal leaves both the room and the file as they were.
  if (room != kUnlimited && room < bytes - size) throw Error(files::systemError(ENOSPC));
  take(bytes - size);
  // As fallocate does, the file grows to the room set aside.
  if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) throw Error(files::systemError(errno));
  // Growing from 100 to 150 bytes charges 50 and records the range 100 to 150, its end excluded.
  setAside_[{st.st_dev, st.st_ino}] = {size, bytes};
  return preallocation_;
}

}  // namespace vorn::testing
