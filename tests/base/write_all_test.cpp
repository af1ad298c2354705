/*
 * Drives writeAll against a plain file, a device that is full and a pipe that fills up, and checks
 * both the count written and the errno. The same function is then used in its raising mode, where
 * the error arrives as an exception message.
 */
#include "base/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

using testing::errorOf;

// A pipe whose write end refuses what does not fit instead of waiting.
struct FullPipe {
  int ends[2] = {-1, -1};
  int capacity = 0;

  FullPipe() {
    // Without O_NONBLOCK the write that overfills the pipe would wait forever, since nobody reads
    // from it.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    // The kernel sets the pipe's size, so it is asked for and not assumed.
    capacity = ::fcntl(ends[1], F_GETPIPE_SZ);
  }
  ~FullPipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
};

TEST(WriteAll, WritesTheWholeBufferOrSaysWhereItStopped) {
  testing::TempDir dir;
  const std::string path = dir.file("out");
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_GE(full, 0);
  FullPipe pipe;
  const std::string big(200000, 'x');
  struct Case {
    std::string name;
    int fd;
    std::string data;
    WriteResult expected;
  } cases[] = {
      {"a file takes it all", file, big, {big.size(), 0}},
      {"a full disk takes nothing", full, "abc", {0, ENOSPC}},
      {"a full pipe takes what fits", pipe.ends[1], std::string(static_cast<size_t>(pipe.capacity) + 10, 'y'),
       {static_cast<size_t>(pipe.capacity), EAGAIN}},
  };
  // The pipe case offers capacity + 10 bytes, so writeAll must report exactly capacity written
  // together with EAGAIN, which shows that a partial count survives the error.
  for (const auto& c : cases) {
    WriteResult result = writeAll(c.fd, c.data, WriteErrors::giveBack);
    EXPECT_EQ(result.written, c.expected.written) << c.name;
    EXPECT_EQ(result.error, c.expected.error) << c.name;
  }
  EXPECT_EQ(dir.read("out"), big);

  EXPECT_EQ(errorOf([&] { writeAll(full, "abc", WriteErrors::raise); }), "no space left on device");
  // errorOf gives an empty text when nothing is thrown.
  EXPECT_EQ(errorOf([&] { writeAll(file, "", WriteErrors::raise); }), "") << "nothing to write is no failure";
  ::close(file);
  ::close(full);
}

}  // namespace
}  // namespace vorn
