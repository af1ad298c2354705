#include "base/files.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/temp_dir.h"

namespace vorn::files {
namespace {

using testing::TempDir;
using testing::fileMode;

TEST(Files, AtomicWriteReplacesContentAndTightensMode) {
  TempDir dir;
  std::string path = dir.write("state.json", "old content that is longer", 0644);
  writeAtomic(path, "new", 0600);
  EXPECT_EQ(dir.read("state.json"), "new");
  EXPECT_EQ(fileMode(path), 0600);
  EXPECT_EQ(readIfExists(dir.file("missing")), std::nullopt);
  EXPECT_EQ(readIfExists(path), "new");
}

TEST(Files, AtomicWriteIntoMissingFolderFailsAndLeavesNothing) {
  TempDir dir;
  EXPECT_THROW(writeAtomic(dir.file("no/such/file"), "x", 0600), Error);
  EXPECT_FALSE(exists(dir.file("no")));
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

}  // namespace
}  // namespace vorn::files
