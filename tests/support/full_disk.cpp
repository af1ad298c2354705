#include "support/full_disk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/write_all.h"

namespace vorn::testing {

FullDisk::FullDisk(size_t room)
    : room_(room), override_(files::putBytes, [this](int fd, std::string_view data) { put(fd, data); }) {}

void FullDisk::put(int fd, std::string_view data) {
  struct stat st {};
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::fstat(fd, &st) != 0) throw Error(files::systemError(errno));
  size_t inPlace = st.st_size > at ? std::min(data.size(), static_cast<size_t>(st.st_size - at)) : 0;
  size_t longer = data.size() - inPlace;
  size_t room = room_;
  size_t taken = std::min(longer, room);
  if (room != kUnlimited) room_ = room - taken;
  writeAll(fd, data.substr(0, inPlace + taken), WriteErrors::raise);
  if (taken < longer) throw Error(files::systemError(ENOSPC));
}

}  // namespace vorn::testing
