#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <sys/types.h>

#include "base/context.h"
#include "base/error.h"

namespace vorn::files {

// How the file layer puts data into an open file at its offset. Throws Error
// with the system's text ("no space left on device"). Replaceable so that
// tests can stand in a file system that runs out of room.
extern std::function<void(int fd, std::string_view data)> putBytes;

// What preallocate did.
enum class Preallocation {
  // The file system set the room aside: writes into it need no new blocks,
  // also on file systems that copy on write (btrfs, XFS with reflinks).
  setAside,
  // The file system cannot set room aside (EOPNOTSUPP, as on some network
  // and FUSE file systems).
  unsupported,
};

// How the file layer has the file system set aside room for the first
// `bytes` bytes of an open file without writing them (fallocate), the file
// growing to that size. Throws Error with the system's text ("no space left
// on device") when the file system refuses. Replaceable so that tests can
// stand in a file system that sets room aside, refuses it or cannot.
extern std::function<Preallocation(int fd, size_t bytes)> preallocate;

// How the file layer creates a file that must not exist yet (write-only,
// O_EXCL, close-on-exec) with the mode: its descriptor, or -1 with errno
// set. Replaceable so that tests can stand in a file system that has no
// room for another file.
extern std::function<int(const std::string& path, mode_t mode)> createNew;

// How the file layer makes the changes of a folder's entries (a rename, a
// removal) last through a power loss. Throws "open folder: …" or "sync
// folder: …". Replaceable so that tests can see what was made to last.
extern std::function<void(const std::string& folder)> syncFolder;

// Creates the folder and its missing parents with the given mode. Throws the
// system's error text on failure, and UnfitFileError for a symbolic link in
// the path that leads to no file or goes round.
void makeDirs(const std::string& path, mode_t mode);

// A file that could not be made for want of room on its file system: no
// space left (no blocks or no inodes) or the disk quota used up.
class NoRoomError : public TypedError<NoRoomError> {
 public:
  explicit NoRoomError(std::string message) : TypedError(std::move(message)) {}
};

// A file that vornctl keeps refused for what it is: no regular file (a
// device, a named pipe, a folder; for a lock file also a symbolic link), or
// larger than a file of its kind may be. The message names the file and
// says to move it aside, which is all a person can do about it.
class UnfitFileError : public TypedError<UnfitFileError> {
 public:
  // "<path> is <problem> — move it aside and try again"
  UnfitFileError(const std::string& path, std::string_view problem);
};

// What writeAtomic does when path is a symbolic link.
enum class Symlinks {
  // The link gives way to a regular file: for files a command creates, whose
  // links may point anywhere.
  replace,
  // The file at the end of the chain of links is written (made when the last
  // link dangles) and the links stay: for configuration files that a
  // dotfile manager links to where it keeps them. What the chain ends at
  // must be a regular file, or nothing in a folder that exists: a chain
  // that goes round or ends in a missing folder, like one that ends at a
  // device, is UnfitFileError.
  follow,
};

// The replacement of a file, begun: a temporary file "<file>.tmp" beside the
// file written, created with the final mode and close-on-exec, so that a
// folder that takes no new file fails before the caller does anything it
// cannot undo. commit() fills it, syncs it, renames it over the file and
// syncs the folder: a crash, a kill or a full disk leaves the old content
// or the new one, never a torn file. The temporary name is the same on
// every write, so what a killed writer left is replaced by the next one;
// hence writers of one file must take turns: a configuration file is
// written under its Lock, and a file a command creates has no other writer.
class PendingWrite {
 public:
  // The folder must exist. Throws "write <file>: …", as NoRoomError when
  // the file system has no room for another file, or UnfitFileError.
  PendingWrite(const std::string& path, mode_t mode, Symlinks symlinks);
  // Removes the temporary file unless committed.
  ~PendingWrite();
  PendingWrite(PendingWrite&& other) noexcept;
  PendingWrite& operator=(PendingWrite&&) = delete;
  PendingWrite(const PendingWrite&) = delete;
  PendingWrite& operator=(const PendingWrite&) = delete;

  // Makes the file system give the file room for `bytes` bytes before the
  // caller does anything it cannot undo, so that a full disk fails here:
  // sets the room aside (preallocate), or, where the file system cannot,
  // fills the temporary file with that many bytes and syncs it. commit
  // writes into that room in place and cuts off the rest. Throws "write
  // <file>: …".
  void reserve(size_t bytes);

  // Throws "write <file>: …"; the temporary file is removed then.
  void commit(std::string_view data);

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

// A PendingWrite committed at once.
void writeAtomic(const std::string& path, std::string_view data, mode_t mode, Symlinks symlinks);

// Removes the file at path (a symbolic link itself, not what it points to)
// and the temporary file that a writer killed before its rename left of it,
// then syncs the folder, so that a power loss cannot bring the file back. A
// missing one is no error. Throws "remove <path>: …".
void removeWritten(const std::string& path);

// Writes data to path, creating the file with the mode or truncating it; an
// existing file keeps its own mode. Throws "open <path>: …" or "write <path>: …".
void writeFile(const std::string& path, std::string_view data, mode_t mode);

// The whole file, or nothing when it does not exist. Links are followed, and
// what they end at must be a regular file of at most `limit` bytes, else
// UnfitFileError: a link to a device or a huge file is refused before it is
// read, and so is a chain of links that goes round. Throws "read <path>: …"
// on other errors.
std::optional<std::string> readIfExists(const std::string& path, size_t limit);

// For a reader that found no file at path: throws UnfitFileError "<path> is
// a symbolic link that leads to no file" when path is a link whose chain
// ends in a folder that does not exist, where writeAtomic with
// Symlinks::follow can make no file either. A link to a file not written
// yet, in a folder that exists, is no error.
void checkLinkLeadsSomewhere(const std::string& path);

// Refuses data larger than `limit`, what readIfExists accepts back, with
// "write <path>: the new content is larger than <limit>, more than vornctl
// reads back from this file".
void checkFits(const std::string& path, std::string_view data, size_t limit);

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

  // Waits for the lock until the bound has passed since `since` or ctx
  // ends; the folder must exist. A waiter that waited for this lock before,
  // and let it go again, gives when it began, so that its waits together
  // stay within the bound. Throws "lock <path>: another vornctl process has
  // held <path>.lock for over <bound>; try again once it has finished" or,
  // when what holders do is given, "lock <path>: another vornctl process has
  // been <holding> for over <bound>; try again once it has finished";
  // UnfitFileError for a lock file that is a symbolic link (whose target
  // would be created anywhere) or no regular file; else "lock <path>: " and
  // the context's or the system's error.
  Lock(const std::string& path, std::chrono::seconds bound, const Context& ctx = Context(),
       std::string_view holding = {}, Context::Clock::time_point since = Context::Clock::now());
  // The lock at once, or nothing while another process holds it: for a
  // holder of another lock, which must not wait for this one. Throws as the
  // constructor does.
  static std::optional<Lock> ifFree(const std::string& path);
  ~Lock();
  Lock(Lock&& other) noexcept;
  Lock& operator=(Lock&&) = delete;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  // The open lock file, not locked yet.
  explicit Lock(const std::string& path);
  // Takes the lock if it is free; throws "lock <path>: " and the system's
  // error.
  bool tryTake(const std::string& path);

  int fd_ = -1;
};

// The system's text for an errno value.
std::string systemError(int errnum);

}  // namespace vorn::files
