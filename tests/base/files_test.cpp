/*
 * Checks the file layer: bounded reading, atomic writing through a temporary file, removal, folder
 * creation and locking. A write goes to a file named after the target with .tmp added and is then
 * renamed over it, so the tests look both at the content and at the full list of entries to see
 * that nothing stays behind. Links are followed or replaced as the caller asks, and entries that
 * are no regular files are refused with a message naming the path. Disk space and folder syncing
 * are replaced by test doubles where their order matters.
 */
#include "base/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/process.h"
#include "support/error_of.h"
#include "support/full_disk.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"

namespace vorn::files {
namespace {

namespace fs = std::filesystem;
using testing::FullDisk;
using testing::TempDir;
using testing::errorOf;
using testing::fileMode;

// Every entry below the folder, relative to it, links as links.
std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    // The relative path is worked out from the text alone, so a link is listed under its own name
    // and not under its target's.
    found.push_back(entry.path().lexically_relative(dir.path()).string());
  }
  // The iterator gives no fixed order; sorting lets the lists be compared directly.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Files, AtomicWriteReplacesContentAndTightensMode) {
  TempDir dir;
  // The old content is longer than the new, so a write in place without truncation would leave a
  // visible tail. The mode given to the write has to win over the file's wider one.
  std::string path = dir.write("state.json", "old content that is longer", 0644);
  writeAtomic(path, "new", 0600, Symlinks::replace);
  EXPECT_EQ(dir.read("state.json"), "new");
  EXPECT_EQ(fileMode(path), 0600);
}

TEST(Files, ReadsOnlyRegularFilesWithinTheBound) {
  constexpr size_t kLimit = 1024;
  struct Case {
    std::string name;
    std::function<void(const TempDir&, const std::string& path)> make;
    // No value together with an empty error means a missing file, which is an answer and not a
    // failure.
    std::optional<std::string> content;
    std::string error;  // after the path
  } cases[] = {
      {"missing", [](const TempDir&, const std::string&) {}, std::nullopt, ""},
      {"regular", [](const TempDir& dir, const std::string&) { dir.write("file", "text"); }, "text", ""},
      {"exactly the bound", [](const TempDir& dir, const std::string&) { dir.write("file", std::string(kLimit, 'x')); },
       std::string(kLimit, 'x'), ""},
      {"link to a regular file, as dotfile managers make",
       [](const TempDir& dir, const std::string& path) {
         dir.write("dotfiles/file", "linked");
         fs::create_symlink("dotfiles/file", path);
       },
       "linked", ""},
      {"sparse file far past the bound",
       [](const TempDir&, const std::string& path) {
         std::ofstream(path).close();
         // Sets a size of 1.5 GB without writing data; the size alone has to be enough for the
         // refusal.
         fs::resize_file(path, 1'500'000'000);
       },
       std::nullopt, " is larger than 1.0 KiB, more than vornctl ever writes there — move it aside and try again"},
      {"link to a device", [](const TempDir&, const std::string& path) { fs::create_symlink("/dev/zero", path); },
       std::nullopt, " is a device, not a regular file — move it aside and try again"},
      {"loop of links", [](const TempDir&, const std::string& path) { fs::create_symlink("file", path); },
       std::nullopt,
       " is a symbolic link that cannot be followed: too many levels of symbolic links — move it aside and try "
       "again"},
      {"named pipe", [](const TempDir&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       std::nullopt, " is a named pipe, not a regular file — move it aside and try again"},
      {"folder", [](const TempDir&, const std::string& path) { fs::create_directory(path); }, std::nullopt,
       " is a folder, not a regular file — move it aside and try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("file");
    c.make(dir, path);
    try {
      EXPECT_EQ(readIfExists(path, kLimit), c.content);
      // Reached only when the read returned, so a case that expects an error fails here if none
      // was thrown.
      EXPECT_EQ(c.error, "") << "no error";
    } catch (const UnfitFileError& e) {
      EXPECT_EQ(e.message(), path + c.error);
    }
  }
}

TEST(Files, AtomicWriteIntoMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  // A write does not make missing parent folders; makeDirs is there for that.
  EXPECT_THROW(writeAtomic(dir.file("no/such/file"), "x", 0600, Symlinks::replace), Error);
  EXPECT_FALSE(exists(dir.file("no")));
}

TEST(Files, AtomicWriteFollowsLinksToTheirTargetAndKeepsThem) {
  struct Link {
    std::string path, target;
  };
  struct Case {
    std::string name;
    std::vector<Link> links;  // the first is written to
    // Whether the target is written beforehand. A link whose target is missing is still good as
    // long as the target's folder exists.
    bool targetExists;
    std::string written;  // the file that gets the content; empty for an error
    std::string error;
  } cases[] = {
      {"absolute link", {{"config.json", "<dir>/dotfiles/config.json"}}, true, "dotfiles/config.json", ""},
      {"chain of relative links into other folders",
       {{"home/config.json", "../links/config.json"}, {"links/config.json", "../dotfiles/vornctl/config.json"}},
       true, "dotfiles/vornctl/config.json", ""},
      {"dangling link", {{"config.json", "dotfiles/new.json"}}, false, "dotfiles/new.json", ""},
      {"loop", {{"config.json", "other.json"}, {"other.json", "config.json"}}, false, "",
       "<dir>/config.json is a symbolic link that cannot be followed: too many levels of symbolic links — move it "
       "aside and try again"},
      {"link into a missing folder", {{"config.json", "gone/config.json"}}, false, "",
       "<dir>/config.json is a symbolic link that leads to no file — move it aside and try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Puts the case's folder, not known when the table is built, in place of the five-character
    // marker.
    auto expand = [&](std::string text) {
      if (auto at = text.find("<dir>"); at != std::string::npos) text.replace(at, 5, dir.path());
      return text;
    };
    // Made for every case, so the dangling link has a folder to write into, while the folder
    // "gone" is left out on purpose.
    fs::create_directories(dir.file("dotfiles"));
    if (c.targetExists) dir.write(c.written, "old content", 0644);
    for (const Link& link : c.links) {
      fs::create_directories(fs::path(dir.file(link.path)).parent_path());
      fs::create_symlink(expand(link.target), dir.file(link.path));
    }
    // Taken after the links are in place and before the write, so any difference later comes from
    // the write.
    std::vector<std::string> before = entries(dir);

    std::string error = errorOf([&] { writeAtomic(dir.file(c.links.front().path), "new", 0600, Symlinks::follow); });
    EXPECT_EQ(error, expand(c.error));
    for (const Link& link : c.links) {
      bool stays = fs::is_symlink(dir.file(link.path));
      EXPECT_TRUE(stays) << link.path;
      // read_symlink throws on something that is no link, which would end the test before the
      // other cases had run.
      if (stays) {
        EXPECT_EQ(fs::read_symlink(dir.file(link.path)), expand(link.target));
      }
    }
    if (!c.written.empty()) {
      EXPECT_EQ(dir.read(c.written), "new");
      EXPECT_EQ(fileMode(dir.file(c.written)), 0600);
      // The target is added to the expected entries. It is already among them when it existed
      // before, so the list is sorted and the duplicate, now next to its twin, is dropped.
      before.push_back(c.written);
      std::sort(before.begin(), before.end());
      before.erase(std::unique(before.begin(), before.end()), before.end());
    }
    EXPECT_EQ(entries(dir), before) << "no temporary file is left";
  }
}

TEST(Files, AtomicWriteCanReplaceALinkInstead) {
  TempDir dir;
  dir.write("elsewhere/file", "theirs");
  fs::create_symlink(dir.file("elsewhere/file"), dir.file("file"));
  // With Symlinks::replace the rename lands on the link's own path, so the link turns into a
  // regular file and its old target keeps its content.
  writeAtomic(dir.file("file"), "ours", 0644, Symlinks::replace);
  EXPECT_FALSE(fs::is_symlink(dir.file("file")));
  EXPECT_EQ(dir.read("file"), "ours");
  EXPECT_EQ(dir.read("elsewhere/file"), "theirs");
}

TEST(Files, AWriteReplacesWhatAKilledWriterLeftAndLeavesOnlyTheFile) {
  struct Case {
    std::string name;
    std::function<void(const TempDir&)> leftover;  // as a writer killed before its rename leaves it
  } cases[] = {
      {"half-written copy", [](const TempDir& dir) { dir.write("state.json.tmp", "{\"half", 0644); }},
      {"link in its place", [](const TempDir& dir) { fs::create_symlink("victim", dir.file("state.json.tmp")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("state.json", "old");
    c.leftover(dir);
    // The temporary name is the same for each write, so a leftover is in the way and must be
    // replaced. In the link case, writing through it would create "victim", which the list of
    // entries would show.
    writeAtomic(dir.file("state.json"), "new", 0600, Symlinks::follow);
    EXPECT_EQ(dir.read("state.json"), "new");
    EXPECT_EQ(fileMode(dir.file("state.json")), 0600);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.json"});
  }
}

TEST(Files, PendingWriteHoldsItsTemporaryFileFromChildrenAndDropsItUnlessCommitted) {
  TempDir dir;
  const std::string path = dir.write("state.json", "old");
  {
    PendingWrite pending(path, 0600, Symlinks::follow);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"state.json", "state.json.tmp"})) << "made before the data";
    // The child lists its own open descriptors with the files behind them. An inherited temporary
    // file would appear there by name.
    process::Spec spec{.program = "/bin/ls", .args = {"-l", "/proc/self/fd"}};
    spec.stdoutMode = process::Output::capture;
    process::Result listed = process::run(Context(), spec);
    EXPECT_EQ(listed.out.find("state.json.tmp"), std::string::npos) << "not inherited:\n" << listed.out;
  }
  // Leaving the block without a commit drops the temporary file and leaves the target as it was.
  EXPECT_EQ(dir.read("state.json"), "old");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"state.json"});

  PendingWrite committed(path, 0600, Symlinks::follow);
  committed.commit("new");
  EXPECT_EQ(dir.read("state.json"), "new");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"state.json"});
}

// Reserving is what lets a commit succeed after the disk has filled up: 64 bytes are secured
// first, the room then falls to zero, and the 11 bytes of new content still fit.
TEST(Files, RoomReservedBeforehandTakesTheNewContentOnAFullDisk) {
  using Blocks = FullDisk::Blocks;
  constexpr auto kSetAside = Preallocation::setAside;
  constexpr auto kUnsupported = Preallocation::unsupported;
  struct Case {
    std::string name;
    Blocks blocks;
    Preallocation preallocation;
    size_t room;      // what the disk takes before it is full
    size_t reserved;  // 0: nothing reserved
    std::string error;
  } cases[] = {
      {"room set aside", Blocks::overwrittenInPlace, kSetAside, 64, 64, ""},
      {"room set aside where blocks are copied on write", Blocks::copiedOnWrite, kSetAside, 64, 64, ""},
      {"room written where none can be set aside", Blocks::overwrittenInPlace, kUnsupported, 64, 64, ""},
      {"nothing reserved", Blocks::overwrittenInPlace, kSetAside, FullDisk::kUnlimited, 0, "no space left on device"},
      {"no room to set aside", Blocks::overwrittenInPlace, kSetAside, 10, 64, "no space left on device"},
      {"no room to write", Blocks::overwrittenInPlace, kUnsupported, 10, 64, "no space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.write("state.json", "old");
    // Created after the old file is written, so that writing it does not use up the case's room.
    FullDisk disk(c.room, c.blocks, c.preallocation);
    std::string error = errorOf([&] {
      PendingWrite pending(path, 0600, Symlinks::follow);
      if (c.reserved > 0) pending.reserve(c.reserved);
      // From here on only reserved room is left. With a room of 10 the reservation of 64 has
      // already failed and this line is not reached.
      disk.setRoom(0);
      pending.commit("new content");
    });
    EXPECT_EQ(error, c.error.empty() ? "" : "write " + path + ": " + c.error);
    EXPECT_EQ(dir.read("state.json"), c.error.empty() ? "new content" : "old");
    // The temporary file has to be gone after a failure too, so that it does not hold space on a
    // full disk.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.json"});
  }
}

TEST(Files, SyncsTheFolderOnceARenameOrARemovalInItIsDone) {
  struct Case {
    std::string name;
    bool exists;
    std::function<void(const std::string& path)> change;
    std::vector<std::string> synced;  // what the file held at each sync of its folder; "-" when gone
  } cases[] = {
      {"replaced", true, [](const std::string& path) { writeAtomic(path, "new", 0600, Symlinks::follow); }, {"new"}},
      {"removed", true, [](const std::string& path) { removeWritten(path); }, {"-"}},
      {"missing, so not removed", false, [](const std::string& path) { removeWritten(path); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("state.json");
    if (c.exists) dir.write("state.json", "old");
    std::vector<std::string> synced;
    // Replaces the sync function for the rest of this pass of the loop and records what the file
    // holds at the moment of the call.
    testing::ScopedOverride<decltype(syncFolder)> recorded(syncFolder, [&](const std::string& folder) {
      EXPECT_EQ(folder, dir.path());
      // This is how the order is checked: a sync before the rename would record "old", and one
      // before the removal would not record "-".
      synced.push_back(readIfExists(path, 1024).value_or("-"));
    });
    c.change(path);
    EXPECT_EQ(synced, c.synced);
  }
}

TEST(Files, WritesNoFileThroughALinkToSomethingElse) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir.file("state.json"));
  // Constructing the write is enough for the refusal, and the list of entries below shows that no
  // temporary file was made.
  EXPECT_EQ(errorOf([&] { PendingWrite(dir.file("state.json"), 0600, Symlinks::follow); }),
            dir.file("state.json") + " is a named pipe, not a regular file — move it aside and try again");
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"pipe", "state.json"}));
  // Five bytes against a bound of four. The check keeps a write from producing a file that a later
  // bounded read would refuse.
  EXPECT_EQ(errorOf([&] { checkFits(dir.file("state.json"), "12345", 4); }),
            "write " + dir.file("state.json") +
                ": the new content is larger than 4 B, more than vornctl reads back from this file");
}

TEST(Files, RemovesAWrittenFileWithWhatAKilledWriterLeft) {
  TempDir dir;
  dir.write("dotfiles/token.json", "signed in");
  dir.write("dotfiles/token.json.tmp", "newer, half written");
  fs::create_symlink("dotfiles/token.json", dir.file("token.json"));
  removeWritten(dir.file("token.json"));
  // The half-written copy is looked for beside the link's target, where a write through the link
  // would have made it, and not beside the link.
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"dotfiles", "dotfiles/token.json"}))
      << "the link goes, not its target";
  EXPECT_NO_THROW(removeWritten(dir.file("token.json"))) << "nothing left to remove";
}

TEST(Files, MakeDirsCreatesParentsWithTheMode) {
  TempDir dir;
  makeDirs(dir.file("a/b/c"), 0700);
  // Parents made on the way get the same mode as the last folder.
  EXPECT_EQ(fileMode(dir.file("a")), 0700);
  EXPECT_EQ(fileMode(dir.file("a/b/c")), 0700);
  makeDirs(dir.file("a/b/c"), 0700);  // existing folders are fine
  dir.write("plain", "x");
  EXPECT_THROW(makeDirs(dir.file("plain"), 0700), Error);
}

TEST(Files, LockIsHeldByOneAtATimeAndItsWaitIsBounded) {
  using namespace std::chrono_literals;
  TempDir dir;
  const std::string path = dir.file("workspaces.json");
  Context cancelled = Context().withCancel();
  cancelled.cancel();
  {
    // Stays held to the end of the block, so each attempt inside it meets a taken lock, although
    // the holder is in the same process.
    Lock held(path, 0s);
    struct Case {
      std::string name;
      std::string path;
      std::chrono::seconds bound;
      Context ctx;
      std::string holding;
      std::string error;
      // The moment from which the waiter counts its bound. A start 60 seconds ago with a bound of
      // 60 seconds leaves no time, so that case fails at once instead of waiting a minute.
      Context::Clock::time_point since = Context::Clock::now();
    } cases[] = {
        {"held by another", path, 0s, Context(), "",
         "lock " + path + ": another vornctl process has held " + path +
             ".lock for over 0s; try again once it has finished"},
        {"held by another that says what it does", path, 0s, Context(), "renewing this sign-in",
         "lock " + path + ": another vornctl process has been renewing this sign-in for over 0s; try again once it "
                          "has finished"},
        {"waited for before, as long as the bound", path, 60s, Context(), "",
         "lock " + path + ": another vornctl process has held " + path +
             ".lock for over 1m0s; try again once it has finished",
         Context::Clock::now() - 60s},
        {"waiter cancelled", path, 60s, cancelled, "", "lock " + path + ": context canceled"},
        {"no folder", dir.file("gone/file"), 60s, Context(), "",
         "lock " + dir.file("gone/file") + ": open " + dir.file("gone/file") + ".lock: no such file or directory"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(errorOf([&] { Lock waiter(c.path, c.bound, c.ctx, c.holding, c.since); }), c.error) << c.name;
    }
    try {
      // The bound of 60 seconds is not waited out: the cancelled context ends the wait, and the
      // error can be told from a timeout by its type.
      Lock waiter(path, 60s, cancelled);
      ADD_FAILURE() << "taken while held";
    } catch (const Error& e) {
      EXPECT_NE(findError<ContextError>(e), nullptr) << "a cancelled wait is a stop";
    }
    // A taken lock gives an empty result here and not an exception.
    EXPECT_FALSE(Lock::ifFree(path)) << "not taken while held";
  }
  // The lock taken here is a temporary that ends with the statement, so the next one can take it
  // again without waiting.
  EXPECT_TRUE(Lock::ifFree(path)) << "taken once free";
  EXPECT_EQ(errorOf([&] { Lock again(path, 0s); }), "") << "released when its holder ends";
  // The lock lives in a file of its own beside the path, and that file is still there after its
  // release.
  EXPECT_EQ(fileMode(path + ".lock"), 0600);
  EXPECT_FALSE(exists(path)) << "the file itself is left to the holder";
}

// A lock file may not be a link at all, even to a regular file, whereas a write can be asked to
// follow links.
TEST(Files, LockFileThatIsNoRegularFileIsRefused) {
  struct Case {
    std::string name;
    std::function<void(const TempDir&, const std::string& lockPath)> make;
    std::string error;  // after the lock file's path
  } cases[] = {
      {"dangling link, whose target would be made elsewhere",
       [](const TempDir& dir, const std::string& lockPath) { fs::create_symlink(dir.file("elsewhere"), lockPath); },
       " is a symbolic link, not a regular file — move it aside and try again"},
      {"link to a lock file", [](const TempDir& dir, const std::string& lockPath) {
         dir.write("elsewhere", "");
         fs::create_symlink(dir.file("elsewhere"), lockPath);
       },
       " is a symbolic link, not a regular file — move it aside and try again"},
      {"named pipe",
       [](const TempDir&, const std::string& lockPath) { ASSERT_EQ(::mkfifo(lockPath.c_str(), 0600), 0); },
       " is a named pipe, not a regular file — move it aside and try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("token.json");
    c.make(dir, path + ".lock");
    EXPECT_EQ(errorOf([&] { Lock lock(path, std::chrono::seconds(0)); }), path + ".lock" + c.error);
    // Only the case that makes the target itself may find it afterwards. That case is picked by
    // the start of its name, so renaming it changes what is expected here.
    EXPECT_EQ(fs::exists(dir.file("elsewhere")), c.name.starts_with("link to")) << "nothing made through the link";
  }
}

}  // namespace
}  // namespace vorn::files
