#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "base/metric_format.h"
#include "base/write_all.h"

namespace vorn::files {

std::string systemError(int errnum) {
  std::string text = std::strerror(errnum);
  // Lower-case first letter, as the rest of the program's messages.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

// The file that the chain of symbolic links starting at path ends at; path
// itself when it is no link (or does not exist); nothing for a chain that
// goes round. Throws the system's error for a link that cannot be read.
std::optional<std::string> linkTarget(const std::string& path) {
  std::filesystem::path current(path);
  for (int hops = 0;; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current.string();
    if (hops == kMaxLinkHops) return std::nullopt;
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) throw Error(fmt::format("readlink {}: {}", current.string(), systemError(error.value())));
    // A relative target is relative to the folder holding the link.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
}

// What a file is when it is no regular file, for UnfitFileError.
std::string_view kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a device";
}

UnfitFileError notRegular(const std::string& path, mode_t mode) {
  return UnfitFileError(path, fmt::format("{}, not a regular file", kindOf(mode)));
}

UnfitFileError tooLarge(const std::string& path, size_t limit) {
  return UnfitFileError(path, fmt::format("larger than {}, more than vornctl ever writes there",
                                          metrics::humanBytes(static_cast<double>(limit))));
}

std::string temporaryFor(const std::string& target) { return target + ".tmp"; }

Error lockError(const std::string& path, const std::string& cause) {
  return Error(fmt::format("lock {}: {}", text::visible(path), cause));
}

UnfitFileError leadsNowhere(const std::string& path) {
  return UnfitFileError(path, "a symbolic link that leads to no file");
}

UnfitFileError goesRound(const std::string& path) {
  return UnfitFileError(path, "a symbolic link that cannot be followed: " + systemError(ELOOP));
}

std::string fileWritten(const std::string& path, Symlinks symlinks) {
  if (symlinks == Symlinks::replace) return path;
  std::optional<std::string> target = withStep(fmt::format("write {}", path), [&] { return linkTarget(path); });
  if (!target) throw goesRound(path);
  return *target;
}

// Makes a rename or a removal in the folder last: without it a power loss
// can bring back the file that was replaced or removed.
void syncFolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  syncFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

void makeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return;
  std::string::size_type pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty() || ::mkdir(prefix.c_str(), mode) == 0) continue;
    if (errno != EEXIST) throw Error(fmt::format("mkdir {}: {}", prefix, systemError(errno)));
    // A link that leads nowhere is named: the folders below it cannot be made.
    struct stat st {};
    if (::stat(prefix.c_str(), &st) == 0) continue;
    if (errno == ENOENT) throw leadsNowhere(prefix);
    if (errno == ELOOP) throw goesRound(prefix);
    throw Error(fmt::format("stat {}: {}", prefix, systemError(errno)));
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Error(fmt::format("stat {}: {}", path, systemError(errno)));
  if (!S_ISDIR(st.st_mode)) throw Error(fmt::format("mkdir {}: not a directory", path));
}

std::function<void(int fd, std::string_view data)> putBytes = [](int fd, std::string_view data) {
  writeAll(fd, data, WriteErrors::raise);
};

std::function<Preallocation(int fd, size_t bytes)> preallocate = [](int fd, size_t bytes) {
  for (;;) {
    if (::fallocate(fd, 0, 0, static_cast<off_t>(bytes)) == 0) return Preallocation::setAside;
    if (errno == EINTR) continue;
    // ENOSYS: a kernel or sandbox without the call.
    if (errno == EOPNOTSUPP || errno == ENOSYS) return Preallocation::unsupported;
    throw Error(systemError(errno));
  }
};

std::function<int(const std::string& path, mode_t mode)> createNew = [](const std::string& path, mode_t mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
};

std::function<void(const std::string& folder)> syncFolder = [](const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw Error(fmt::format("open folder: {}", systemError(errno)));
  // Some file systems cannot sync a folder (EINVAL); they have nothing to sync.
  int failed = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
  ::close(fd);
  if (failed != 0) throw Error(fmt::format("sync folder: {}", systemError(failed)));
};

UnfitFileError::UnfitFileError(const std::string& path, std::string_view problem)
    : TypedError(fmt::format("{} is {} — move it aside and try again", text::visible(path), problem)) {}

PendingWrite::PendingWrite(const std::string& path, mode_t mode, Symlinks symlinks)
    : target_(fileWritten(path, symlinks)), temp_(temporaryFor(target_)) {
  struct stat st {};
  if (symlinks == Symlinks::follow && ::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw notRegular(path, st.st_mode);
  }
  // What a killed writer left goes first: O_EXCL then refuses anything that
  // appears in its place, a link included.
  if (::unlink(temp_.c_str()) != 0 && errno != ENOENT) {
    throw Error(fmt::format("write {}: remove {}: {}", target_, temp_, systemError(errno)));
  }
  fd_ = createNew(temp_, mode);
  if (fd_ < 0) {
    int failed = errno;
    // Where a link leads to a folder that is not there, no file can be made.
    if (failed == ENOENT && target_ != path) throw leadsNowhere(path);
    std::string message = fmt::format("write {}: {}", target_, systemError(failed));
    if (failed == ENOSPC || failed == EDQUOT) throw NoRoomError(std::move(message));
    throw Error(std::move(message));
  }
  // The mode asked for, whatever the umask.
  if (::fchmod(fd_, mode) != 0) {
    int saved = errno;
    ::close(fd_);
    ::unlink(temp_.c_str());
    throw Error(fmt::format("write {}: {}", target_, systemError(saved)));
  }
}

PendingWrite::~PendingWrite() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

PendingWrite::PendingWrite(PendingWrite&& other) noexcept
    : target_(std::move(other.target_)), temp_(std::move(other.temp_)), fd_(std::exchange(other.fd_, -1)) {}

void PendingWrite::reserve(size_t bytes) {
  try {
    // Written zeros are no room on a file system that copies on write: a
    // write over them takes new blocks. Room set aside is room there too.
    if (preallocate(fd_, bytes) == Preallocation::setAside) return;
    putBytes(fd_, std::string(bytes, '\0'));
    // A file system that allocates on write-back finds the room now.
    if (::fsync(fd_) != 0) throw Error(systemError(errno));
  } catch (const Error& e) {
    throw Error(fmt::format("write {}: {}", target_, e.message()));
  }
}

void PendingWrite::commit(std::string_view data) {
  int fd = std::exchange(fd_, -1);
  try {
    // From the start, into the room reserve() made: blocks the file has
    // already, so that a full disk cannot refuse them now.
    if (::lseek(fd, 0, SEEK_SET) != 0) throw Error(systemError(errno));
    putBytes(fd, data);
    if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) throw Error(systemError(errno));
    if (::fsync(fd) != 0) throw Error(systemError(errno));
    if (::close(std::exchange(fd, -1)) != 0) throw Error(systemError(errno));
    if (::rename(temp_.c_str(), target_.c_str()) != 0) throw Error(systemError(errno));
  } catch (const Error& e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp_.c_str());
    throw Error(fmt::format("write {}: {}", target_, e.message()));
  }
  withStep(fmt::format("write {}", target_), [&] { syncFolderOf(target_); });
}

void writeAtomic(const std::string& path, std::string_view data, mode_t mode, Symlinks symlinks) {
  PendingWrite(path, mode, symlinks).commit(data);
}

void removeWritten(const std::string& path) {
  std::vector<std::string> names;
  try {
    // A chain of links that goes round was never written through.
    if (std::optional<std::string> target = linkTarget(path)) names.push_back(temporaryFor(*target));
  } catch (const Error&) {
    // Nor one with a link that cannot be read.
  }
  names.push_back(path);
  bool removed = false;
  for (const std::string& name : names) {
    if (::unlink(name.c_str()) == 0) {
      if (name == path) removed = true;
    } else if (errno != ENOENT) {
      throw Error(fmt::format("remove {}: {}", text::visible(name), systemError(errno)));
    }
  }
  if (removed) withStep(fmt::format("remove {}", text::visible(path)), [&] { syncFolderOf(path); });
}

void writeFile(const std::string& path, std::string_view data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw Error(fmt::format("open {}: {}", path, systemError(errno)));
  try {
    putBytes(fd, data);
  } catch (const Error& e) {
    ::close(fd);
    throw Error(fmt::format("write {}: {}", path, e.message()));
  }
  if (::close(fd) != 0) throw Error(fmt::format("write {}: {}", path, systemError(errno)));
}

std::optional<std::string> readIfExists(const std::string& path, size_t limit) {
  // Looked at before it is opened: opening a device can act on it, and
  // opening a named pipe waits for a writer.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) throw goesRound(path);
    throw Error(fmt::format("read {}: {}", path, systemError(errno)));
  }
  if (!S_ISREG(st.st_mode)) throw notRegular(path, st.st_mode);
  if (static_cast<uintmax_t>(st.st_size) > limit) throw tooLarge(path, limit);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error(fmt::format("read {}: {}", path, systemError(errno)));
  }
  std::string content;
  try {
    // Again on what was opened, in case the file was replaced meanwhile.
    if (::fstat(fd, &st) != 0) throw Error(fmt::format("read {}: {}", path, systemError(errno)));
    if (!S_ISREG(st.st_mode)) throw notRegular(path, st.st_mode);
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw Error(fmt::format("read {}: {}", path, systemError(errno)));
      }
      if (n == 0) break;
      content.append(buffer, static_cast<size_t>(n));
      // A file that grows while it is read is held to the bound too.
      if (content.size() > limit) throw tooLarge(path, limit);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return content;
}

void checkLinkLeadsSomewhere(const std::string& path) {
  std::optional<std::string> target = linkTarget(path);
  if (!target || *target == path) return;
  std::filesystem::path folder = std::filesystem::path(*target).parent_path();
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 && errno == ENOENT) throw leadsNowhere(path);
}

void checkFits(const std::string& path, std::string_view data, size_t limit) {
  if (data.size() <= limit) return;
  throw Error(fmt::format("write {}: the new content is larger than {}, more than vornctl reads back from this file",
                          text::visible(path), metrics::humanBytes(static_cast<double>(limit))));
}

Lock::Lock(const std::string& path) {
  const std::string lockPath = path + ".lock";
  // A link is not followed: a dangling one would create its target anywhere.
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd_ < 0 && errno == ELOOP) throw notRegular(lockPath, S_IFLNK);
  if (fd_ < 0) throw lockError(path, fmt::format("open {}: {}", text::visible(lockPath), systemError(errno)));
  struct stat st {};
  int failed = ::fstat(fd_, &st) != 0 ? errno : 0;
  if (failed == 0 && S_ISREG(st.st_mode)) return;
  ::close(std::exchange(fd_, -1));
  if (failed != 0) throw lockError(path, fmt::format("stat {}: {}", text::visible(lockPath), systemError(failed)));
  throw notRegular(lockPath, st.st_mode);
}

bool Lock::tryTake(const std::string& path) {
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw lockError(path, systemError(errno));
  }
}

Lock::Lock(const std::string& path, std::chrono::seconds bound, const Context& ctx, std::string_view holding,
           Context::Clock::time_point since)
    : Lock(path) {
  // flock cannot wait with a bound; trying again after growing pauses can,
  // and a holder that dies releases the lock with its descriptor.
  const auto deadline = since + bound;
  std::chrono::milliseconds pause{1};
  while (!tryTake(path)) {
    auto left = deadline - Context::Clock::now();
    if (left <= Context::Clock::duration::zero()) {
      std::string what = holding.empty() ? fmt::format("held {}", text::visible(path + ".lock"))
                                         : fmt::format("been {}", holding);
      throw lockError(path, fmt::format("another vornctl process has {} for over {}; try again once it has finished",
                                        what, formatDuration(bound)));
    }
    if (!ctx.sleepFor(std::min<Context::Clock::duration>(pause, left))) {
      const ContextError stop = contextError(ctx);
      throw Error(lockError(path, stop.message()).message(), stop.clone());
    }
    pause = std::min(pause * 2, std::chrono::milliseconds{50});
  }
}

std::optional<Lock> Lock::ifFree(const std::string& path) {
  Lock lock(path);
  if (!lock.tryTake(path)) return std::nullopt;
  return lock;
}

Lock::~Lock() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
}

Lock::Lock(Lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool hasEntry(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string absolutePath(const std::string& path) {
  std::filesystem::path result(path);
  if (result.is_relative()) {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) throw Error(fmt::format("getwd: {}", systemError(error.value())));
    result = cwd / result;
  }
  std::string cleaned = result.lexically_normal().string();
  while (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned;
}

}  // namespace vorn::files
