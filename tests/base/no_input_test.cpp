#include "base/no_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace vorn {
namespace {

// Each descriptor shape a script, nohup or a harness may leave as standard
// input: whether it can give input, and if not, why. None of them waits.
TEST(WhyNoInput, TellsADescriptorThatCanNeverGiveAByte) {
  testing::TempDir dir;
  std::string file = dir.write("data", "bytes");
  int emptyPipe[2], endedPipe[2];
  ASSERT_EQ(::pipe2(emptyPipe, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(endedPipe, O_CLOEXEC), 0);
  ::close(endedPipe[1]);
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Far above the numbers in use, so that no open takes it.
  const int closed = 999;
  ASSERT_EQ(::fcntl(closed, F_GETFD), -1);
  struct Case {
    const char* name;
    int fd;
    std::optional<std::string> why;
  } cases[] = {
      {"/dev/null", ::open("/dev/null", O_RDONLY | O_CLOEXEC), std::nullopt},
      {"a file", ::open(file.c_str(), O_RDONLY | O_CLOEXEC), std::nullopt},
      {"an empty pipe whose writer is there", emptyPipe[0], std::nullopt},
      {"a pipe whose writer is gone", endedPipe[0], std::nullopt},
      {"a terminal", ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC), std::nullopt},
      {"a closed descriptor", closed, "it is closed"},
      {"/dev/null for writing", ::open("/dev/null", O_WRONLY | O_CLOEXEC), "it is open for writing only"},
      {"a file for writing", ::open(file.c_str(), O_WRONLY | O_CLOEXEC), "it is open for writing only"},
      {"a pipe's write end", emptyPipe[1], "it is open for writing only"},
      {"a terminal for writing", ::open(::ptsname(master), O_WRONLY | O_NOCTTY | O_CLOEXEC),
       "it is open for writing only"},
      {"a folder", ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "it is a folder"},
      {"an event counter", ::eventfd(0, EFD_CLOEXEC), "reading it fails: invalid argument"},
      {"a path only", ::open(file.c_str(), O_PATH | O_CLOEXEC), "reading it fails: bad file descriptor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fd != closed) {
      ASSERT_GE(c.fd, 0);
    }
    EXPECT_EQ(whyNoInput(c.fd), c.why);
  }
  // Nothing was taken from what could be read.
  char byte = 0;
  EXPECT_EQ(::read(cases[1].fd, &byte, 1), 1);
  EXPECT_EQ(byte, 'b');
  for (const auto& c : cases) {
    if (c.fd != closed) ::close(c.fd);
  }
  ::close(master);
}

}  // namespace
}  // namespace vorn
