/*
 * Checks the text handling behind the volume file commands on plain strings, with no app or
 * platform involved. Arguments such as web:/data/x are told from local paths, remote paths are
 * cleaned and matched to a mount, and an upload's path is divided into folder and file name. The
 * listing test feeds raw records of type, size, seconds and name, ended by a newline and a NUL,
 * and expects an aligned table in UTC. Most tests walk a table of cases for one function.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/display.h"
#include "cmd/volumes/files.h"

namespace vorn::cmd {
namespace {

TEST(SplitRemote, TakesAppColonPathOnly) {
  struct Case {
    std::string argument;
    std::optional<std::pair<std::string, std::string>> remote;
  };
  // The first colon splits, so "web:a:b" is app "web" with path "a:b". A slash, dot or backslash
  // before it makes the argument a local path, as does an empty app name.
  const Case cases[] = {
      {"web:/data/x", {{"web", "/data/x"}}},
      {"web:", {{"web", ""}}},
      {"web:a:b", {{"web", "a:b"}}},
      {"./web:x", std::nullopt},
      {"a.b:x", std::nullopt},
      {"a\\b:x", std::nullopt},
      {":x", std::nullopt},
      {"backup.sql", std::nullopt},
      {"-", std::nullopt},
  };
  for (const Case& c : cases) {
    auto remote = splitRemote(c.argument);
    // Stops the test on a mismatch, because the block below reads c.remote whenever remote is set.
    ASSERT_EQ(remote.has_value(), c.remote.has_value()) << c.argument;
    if (remote) {
      EXPECT_EQ(remote->app, c.remote->first) << c.argument;
      EXPECT_EQ(remote->path, c.remote->second) << c.argument;
    }
  }
}

TEST(CleanPath, CleansAsSlashSeparatedPaths) {
  // An absolute path cannot climb above the root, so "/../a" is "/a", while a relative one can: in
  // "a/../.." the first ".." cancels "a" and the second stays.
  const std::pair<std::string, std::string> cases[] = {
      {"", "."},          {"/", "/"},        {"//data//x/", "/data/x"}, {"/data/./x/..", "/data"},
      {"/../a", "/a"},    {"a/../..", ".."}, {"./a/b/", "a/b"},         {"/data/..", "/"},
  };
  for (const auto& [path, cleaned] : cases) EXPECT_EQ(cleanPath(path), cleaned) << path;
}

TEST(PickMount, TakesTheLongestMountThatHoldsThePath) {
  const std::vector<std::string> two = {"/data", "/data/cache"};
  const std::vector<std::string> one = {"/data"};
  const std::vector<std::string> root = {"/"};
  struct Case {
    // A reference, so the vectors above must outlive the table.
    const std::vector<std::string>& mounts;
    std::string path;
    std::string mount;
    std::string relative;
  };
  // A mount matches on whole path components: "/data/cachefile" begins with the letters of
  // "/data/cache" but belongs to "/data". A relative path is taken from the only mount, and the
  // relative part never starts with a slash, even under the mount "/".
  const Case cases[] = {
      {two, "/data/cache/a", "/data/cache", "a"},
      {two, "/data/cachefile", "/data", "cachefile"},
      {two, "/data/cache", "/data/cache", ""},
      {two, "//data/./x/", "/data", "x"},
      {one, "uploads/a.png", "/data", "uploads/a.png"},
      {one, "", "/data", ""},
      {root, "/etc/app.conf", "/", "etc/app.conf"},
      {root, "/", "/", ""},
  };
  for (const Case& c : cases) {
    MountedPath picked = pickMount(c.mounts, c.path);
    EXPECT_EQ(picked.mount, c.mount) << c.path;
    EXPECT_EQ(picked.relative, c.relative) << c.path;
  }
}

TEST(PickMount, RefusesPathsOffTheVolumesAndOddCharacters) {
  const std::vector<std::string> two = {"/data", "/data/cache"};
  const std::vector<std::string> one = {"/data"};
  struct Case {
    const std::vector<std::string>& mounts;
    std::string path;
    std::string message;
  };
  // With one mount, "../etc" is joined to "/data" and cleaned to "/etc", which is the path the
  // message shows. With two mounts a relative path is ambiguous. The length 9 keeps the NUL and
  // the "b" after it, where a plain literal would end at "/data/a".
  const Case cases[] = {
      {two, "/database", "/database is not on a volume of this app (mounted: /data, /data/cache)"},
      {two, "uploads/a.png", "the app has several volumes (/data, /data/cache): give an absolute path"},
      {one, "../etc", "/etc is not on a volume of this app (mounted: /data)"},
      {one, "/data/a\nb", "the path contains characters that are not allowed"},
      {one, "/data/a\rb", "the path contains characters that are not allowed"},
      {one, std::string("/data/a\0b", 9), "the path contains characters that are not allowed"},
  };
  for (const Case& c : cases) {
    try {
      pickMount(c.mounts, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(SplitUploadTarget, KeepsTheLocalNameForFoldersAndMounts) {
  const std::vector<std::string> mounts = {"/data"};
  struct Case {
    std::string remotePath;
    std::string folder;
    std::string name;
  };
  // The last component becomes the file name, unless the path is empty, is a mount, or ends in a
  // slash or "..": then the whole path is the folder and "backup.sql" is kept.
  const Case cases[] = {
      {"/data/", "/data/", "backup.sql"},
      {"/data", "/data", "backup.sql"},
      {"/data/dump.sql", "/data", "dump.sql"},
      {"uploads/a.png", "uploads", "a.png"},
      {"a.png", "", "a.png"},
      {"", "", "backup.sql"},
      {"/data/x/..", "/data/x/..", "backup.sql"},
      {"/data/x/.", "/data/x", "."},
  };
  for (const Case& c : cases) {
    UploadTarget target = splitUploadTarget(mounts, c.remotePath, "backup.sql");
    EXPECT_EQ(target.folder, c.folder) << c.remotePath;
    EXPECT_EQ(target.name, c.name) << c.remotePath;
  }
}

TEST(PrintListing, ShowsTypesSizesAndUtcTimesAndSkipsBrokenLines) {
  using namespace std::string_literals;
  std::ostringstream out;
  // The s suffix keeps the NULs inside the string. Only the first three bars separate fields, so
  // "a|b" is a name, and only the NUL ends a record, so a newline in a name cannot forge a second
  // row. The last three records lack a numeric size, a numeric time or a fourth field, and are
  // dropped.
  printListing(out,
               "directory|4096|600|logs\n\0"
               "regular empty file|0|0|a|b\n\0"
               "regular file|1234|1700000000|report.pdf\n\0"
               "symbolic link|7|60|current\n\0"
               "fifo|0|0|pipe\n\0"
               "regular file|5|0|evil\ndirectory|4096|600|..\n\0"
               "regular file|x|0|bad size\n\0"
               "regular file|1|-|bad time\n\0"
               "three|fields|only\n\0"s);
  // Folders show "-" instead of their 4096 bytes, and 600 seconds after the epoch is 00:10.
  EXPECT_EQ(out.str(),
            "TYPE   SIZE  MODIFIED          NAME\n"
            "dir    -     1970-01-01 00:10  logs\n"
            "file   0     1970-01-01 00:00  a|b\n"
            "file   1234  2023-11-14 22:13  report.pdf\n"
            "link   7     1970-01-01 00:01  current\n"
            "other  0     1970-01-01 00:00  pipe\n"
            "file   5     1970-01-01 00:00  " + text::visible("evil\ndirectory|4096|600|..") + "\n");

  std::ostringstream empty;
  printListing(empty, "");
  EXPECT_EQ(empty.str(), "TYPE  SIZE  MODIFIED  NAME\n");
}

}  // namespace
}  // namespace vorn::cmd
