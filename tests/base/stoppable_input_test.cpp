#include "base/stoppable_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace vorn {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int reader() const { return ends_[0]; }
  void write(const std::string& data) const { EXPECT_EQ(::write(ends_[1], data.data(), data.size()), ssize_t(data.size())); }
  std::string rest() const {
    ::close(ends_[1]);
    std::string data;
    char buffer[256];
    for (ssize_t n; (n = ::read(ends_[0], buffer, sizeof buffer)) > 0;) data.append(buffer, size_t(n));
    return data;
  }

 private:
  int ends_[2] = {-1, -1};
};

TEST(StoppableInput, TakesNothingPastWhatIsRead) {
  Pipe pipe;
  pipe.write("yes\nnext\n");
  StoppableInput in(Context(), pipe.reader());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "yes");
  EXPECT_EQ(pipe.rest(), "next\n");
}

TEST(StoppableInput, EndsWhenTheContextEnds) {
  Pipe pipe;
  // A read that waits for input that never comes, ended from elsewhere.
  auto waiting = Context().withCancel();
  StoppableInput in(waiting, pipe.reader());
  std::thread stop([&] { waiting.cancel(); });
  EXPECT_EQ(in.get(), std::istream::traits_type::eof());
  stop.join();

  // The end wins over input that is there.
  pipe.write("y\n");
  auto ended = Context().withCancel();
  ended.cancel();
  StoppableInput after(ended, pipe.reader());
  EXPECT_EQ(after.get(), std::istream::traits_type::eof());
  EXPECT_EQ(pipe.rest(), "y\n");
}

// A pipe's write end never becomes readable while its reader lives: the
// stream ends at once instead of waiting for it.
TEST(StoppableInput, EndsAtOnceOnADescriptorThatCanGiveNoInput) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  StoppableInput in(Context(), ends[1]);
  EXPECT_EQ(in.get(), std::istream::traits_type::eof());
  EXPECT_FALSE(in.hungUp());
  ::close(ends[0]);
  ::close(ends[1]);
}

// A console's end of input (Ctrl-D) and its hang-up (the window closed) both
// end the stream; only the second is a hang-up.
TEST(StoppableInput, TellsAConsoleThatHungUpFromOneWhoseInputEnded) {
  for (bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "hang-up" : "end of input");
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int console = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(console, 0);
    StoppableInput in(Context(), console);
    // From elsewhere, as the read starts or while it waits.
    std::thread other([&] {
      if (hangUp) {
        ::close(master);
      } else {
        EXPECT_EQ(::write(master, "\x04", 1), 1);
      }
    });
    EXPECT_EQ(in.get(), std::istream::traits_type::eof());
    other.join();
    EXPECT_EQ(in.hungUp(), hangUp);
    ::close(console);
    if (!hangUp) ::close(master);
  }
}

}  // namespace
}  // namespace vorn
