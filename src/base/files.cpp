#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "base/write_all.h"

namespace vorn::files {

std::string systemError(int errnum) {
  std::string text = std::strerror(errnum);
  // Lower-case first letter, as the rest of the program's messages.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

void makeDirs(const std::string& path, mode_t mode) {
  if (path.empty()) return;
  std::string::size_type pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
      throw Error(fmt::format("mkdir {}: {}", prefix, systemError(errno)));
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Error(fmt::format("stat {}: {}", path, systemError(errno)));
  if (!S_ISDIR(st.st_mode)) throw Error(fmt::format("mkdir {}: not a directory", path));
}

namespace {

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

// The file that the chain of symbolic links starting at path ends at; path
// itself when it is no link (or does not exist).
std::string linkTarget(const std::string& path) {
  std::filesystem::path current(path);
  for (int hops = 0;; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current.string();
    if (hops == kMaxLinkHops) throw Error(fmt::format("write {}: {}", path, systemError(ELOOP)));
    std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) throw Error(fmt::format("write {}: readlink {}: {}", path, current.string(), systemError(error.value())));
    // A relative target is relative to the folder holding the link.
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
}

}  // namespace

void writeAtomic(const std::string& given, std::string_view data, mode_t mode, Symlinks symlinks) {
  const std::string path = symlinks == Symlinks::follow ? linkTarget(given) : given;
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) throw Error(fmt::format("write {}: {}", path, systemError(errno)));
  try {
    if (::fchmod(fd, mode) != 0) throw Error(systemError(errno));
    writeAll(fd, data, WriteErrors::raise);
    if (::fsync(fd) != 0) throw Error(systemError(errno));
    if (::close(fd) != 0) {
      fd = -1;
      throw Error(systemError(errno));
    }
    fd = -1;
    if (::rename(temp.c_str(), path.c_str()) != 0) throw Error(systemError(errno));
  } catch (const Error& e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw Error(fmt::format("write {}: {}", path, e.message()));
  }
}

void writeFile(const std::string& path, std::string_view data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw Error(fmt::format("open {}: {}", path, systemError(errno)));
  try {
    writeAll(fd, data, WriteErrors::raise);
  } catch (const Error& e) {
    ::close(fd);
    throw Error(fmt::format("write {}: {}", path, e.message()));
  }
  if (::close(fd) != 0) throw Error(fmt::format("write {}: {}", path, systemError(errno)));
}

std::optional<std::string> readIfExists(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Error(fmt::format("open {}: {}", path, systemError(errno)));
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      throw Error(fmt::format("read {}: {}", path, systemError(saved)));
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

Lock::Lock(const std::string& path, std::chrono::seconds bound, const Context& ctx) {
  const std::string lockPath = path + ".lock";
  auto fail = [&](const std::string& cause) {
    if (fd_ >= 0) ::close(fd_);
    return Error(fmt::format("lock {}: {}", text::visible(path), cause));
  };
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw fail(fmt::format("open {}: {}", text::visible(lockPath), systemError(errno)));
  // flock cannot wait with a bound; trying again after growing pauses can,
  // and a holder that dies releases the lock with its descriptor.
  const auto deadline = Context::Clock::now() + bound;
  std::chrono::milliseconds pause{1};
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) throw fail(systemError(errno));
    auto left = deadline - Context::Clock::now();
    if (left <= Context::Clock::duration::zero()) {
      throw fail(fmt::format("another vornctl process has held {} for over {}; try again once it has finished",
                             text::visible(lockPath), formatDuration(bound)));
    }
    if (!ctx.sleepFor(std::min<Context::Clock::duration>(pause, left))) throw fail(contextError(ctx).message());
    pause = std::min(pause * 2, std::chrono::milliseconds{50});
  }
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
