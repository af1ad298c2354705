#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/context.h"

namespace vorn::files {

// Creates the folder and its missing parents with the given mode. Throws the
// system's error text on failure.
void makeDirs(const std::string& path, mode_t mode);

// What writeAtomic does when path is a symbolic link.
enum class Symlinks {
  // The link gives way to a regular file: for files a command creates, whose
  // links may point anywhere.
  replace,
  // The file at the end of the chain of links is written (made when the last
  // link dangles) and the links stay: for configuration files that a
  // dotfile manager links to where it keeps them.
  follow,
};

// Writes data to path through a temporary file in the folder of the file
// written, created with the final mode, then renamed over it: a crash or a
// full disk leaves either the old content or the new one, never a torn file.
// The folder must exist. Throws "write <file>: <cause>".
void writeAtomic(const std::string& path, std::string_view data, mode_t mode, Symlinks symlinks);

// Writes data to path, creating the file with the mode or truncating it; an
// existing file keeps its own mode. Throws "open <path>: …" or "write <path>: …".
void writeFile(const std::string& path, std::string_view data, mode_t mode);

// The whole file, or nothing when it does not exist. Throws on other errors.
std::optional<std::string> readIfExists(const std::string& path);

// Whether the path names something that can be read (links followed).
bool exists(const std::string& path);

// Whether there is any entry at the path, a dangling symbolic link
// included: the test before creating a file that must not replace one.
bool hasEntry(const std::string& path);

// The path made absolute against the working folder and cleaned of ".",
// ".." and repeated or trailing separators. Throws when the working folder
// cannot be read.
std::string absolutePath(const std::string& path);

// An advisory lock (flock) on the lock file "<path>.lock" beside path, held
// while the object lives. A read-change-write of a file that other processes
// change too holds it across the read and the write, so neither loses the
// other's change; readers that only read take none, as writes are atomic
// renames. The lock file stays: removed, it would let a later process lock a
// new file while an earlier one still holds the old.
class Lock {
 public:
  // Enough for any holder that reads, changes and writes a small file: they
  // hold it for milliseconds, so only a hung one makes a waiter fail.
  static constexpr std::chrono::seconds kChangeWait{10};

  // Waits for the lock until the bound has passed or ctx ends; the folder
  // must exist. Throws "lock <path>: another vornctl process has held
  // <path>.lock for over <bound>; try again once it has finished", or
  // "lock <path>: " and the context's or the system's error.
  Lock(const std::string& path, std::chrono::seconds bound, const Context& ctx = Context());
  ~Lock();
  Lock(Lock&& other) noexcept;
  Lock& operator=(Lock&&) = delete;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_ = -1;
};

// The system's text for an errno value.
std::string systemError(int errnum);

}  // namespace vorn::files
