#include "base/files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace vorn::files {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::errorOf;
using testing::fileMode;

// Every entry below the folder, relative to it, links as links.
std::vector<std::string> entries(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    found.push_back(entry.path().lexically_relative(dir.path()).string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Files, AtomicWriteReplacesContentAndTightensMode) {
  TempDir dir;
  std::string path = dir.write("state.json", "old content that is longer", 0644);
  writeAtomic(path, "new", 0600, Symlinks::replace);
  EXPECT_EQ(dir.read("state.json"), "new");
  EXPECT_EQ(fileMode(path), 0600);
  EXPECT_EQ(readIfExists(dir.file("missing")), std::nullopt);
  EXPECT_EQ(readIfExists(path), "new");
}

TEST(Files, AtomicWriteIntoMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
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
       "write <dir>/config.json: too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto expand = [&](std::string text) {
      if (auto at = text.find("<dir>"); at != std::string::npos) text.replace(at, 5, dir.path());
      return text;
    };
    fs::create_directories(dir.file("dotfiles"));
    if (c.targetExists) dir.write(c.written, "old content", 0644);
    for (const Link& link : c.links) {
      fs::create_directories(fs::path(dir.file(link.path)).parent_path());
      fs::create_symlink(expand(link.target), dir.file(link.path));
    }
    std::vector<std::string> before = entries(dir);

    std::string error = errorOf([&] { writeAtomic(dir.file(c.links.front().path), "new", 0600, Symlinks::follow); });
    EXPECT_EQ(error, expand(c.error));
    for (const Link& link : c.links) {
      bool stays = fs::is_symlink(dir.file(link.path));
      EXPECT_TRUE(stays) << link.path;
      if (stays) {
        EXPECT_EQ(fs::read_symlink(dir.file(link.path)), expand(link.target));
      }
    }
    if (!c.written.empty()) {
      EXPECT_EQ(dir.read(c.written), "new");
      EXPECT_EQ(fileMode(dir.file(c.written)), 0600);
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
  writeAtomic(dir.file("file"), "ours", 0644, Symlinks::replace);
  EXPECT_FALSE(fs::is_symlink(dir.file("file")));
  EXPECT_EQ(dir.read("file"), "ours");
  EXPECT_EQ(dir.read("elsewhere/file"), "theirs");
}

TEST(Files, MakeDirsCreatesParentsWithTheMode) {
  TempDir dir;
  makeDirs(dir.file("a/b/c"), 0700);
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
    Lock held(path, 0s);
    struct Case {
      std::string name;
      std::string path;
      std::chrono::seconds bound;
      Context ctx;
      std::string error;
    } cases[] = {
        {"held by another", path, 0s, Context(),
         "lock " + path + ": another vornctl process has held " + path +
             ".lock for over 0s; try again once it has finished"},
        {"waiter cancelled", path, 60s, cancelled, "lock " + path + ": context canceled"},
        {"no folder", dir.file("gone/file"), 60s, Context(),
         "lock " + dir.file("gone/file") + ": open " + dir.file("gone/file") + ".lock: no such file or directory"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(errorOf([&] { Lock waiter(c.path, c.bound, c.ctx); }), c.error) << c.name;
    }
  }
  EXPECT_EQ(errorOf([&] { Lock again(path, 0s); }), "") << "released when its holder ends";
  EXPECT_EQ(fileMode(path + ".lock"), 0600);
  EXPECT_FALSE(exists(path)) << "the file itself is left to the holder";
}

}  // namespace
}  // namespace vorn::files
