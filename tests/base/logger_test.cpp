/*
 * Sets LOG_FILE to a usable path, to refused ones and to nothing, then checks what reaches the
 * file and the standard streams. In each test the environment changes before setupLogger, and
 * setupLogger runs before the records.
 */
#include "base/logger.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/json.h"
#include "support/temp_dir.h"

namespace vorn::logging {
namespace {

using testing::TempDir;
using testing::fileMode;

// Each test runs in a process of its own, so the process logger starts fresh.
TEST(Logger, WritesJsonLinesToTheLogFileToo) {
  TempDir dir;
  std::string path = dir.file("vornctl.log");
  ::setenv("LOG_FILE", path.c_str(), 1);
  setupLogger();
  // Must leave no line: the whole file is parsed below as a single JSON document, the warning.
  record(Level::debug, "dropped below info");
  record(Level::warn, "handshake \"slow\"");
  auto lines = dir.read("vornctl.log");
  EXPECT_EQ(fileMode(path), 0600);
  ASSERT_EQ(lines.back(), '\n');
  auto entry = json::parse(lines);
  EXPECT_EQ(entry["level"], "WARN");
  EXPECT_EQ(entry["msg"], "handshake \"slow\"");
  EXPECT_TRUE(entry["time"].is_string());
}

TEST(Logger, IgnoresNamesWithDotDotAndFilesItCannotOpen) {
  TempDir dir;
  std::string sneaky = dir.file("sub/../escape.log");
  ::setenv("LOG_FILE", sneaky.c_str(), 1);
  setupLogger();
  record(Level::info, "x");
  EXPECT_EQ(fileMode(dir.file("escape.log")), -1);

  ::setenv("LOG_FILE", dir.file("missing/folder.log").c_str(), 1);
  // Setting up again takes the new path. The missing folder is not created, and the record after
  // it must still return normally.
  setupLogger();
  record(Level::info, "still fine");
  EXPECT_EQ(fileMode(dir.file("missing")), -1);
}

TEST(Logger, MovesItsConsoleRecordsToStandardErrorWhenAsked) {
  ::unsetenv("LOG_FILE");
  setupLogger();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures are already running, so the record is caught whichever stream it takes.
  useStandardError();
  record(Level::info, "standard output carries a protocol");
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(json::parse(err)["msg"], "standard output carries a protocol");
}

}  // namespace
}  // namespace vorn::logging
