/*
 * Runs a SessionGuard on a pseudo-terminal and checks both the bytes it writes and the terminal
 * mode it sets. The guard holds the slave end as input and output, while the test reads the master
 * end and compares the mode before, during and after.
 */
#include "tui/terminal/session_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "base/error.h"
#include "support/eventually.h"

namespace vorn::tui {
namespace {

// A pseudo-terminal whose far end the test reads.
struct Pty {
  // The master end does not block, so the read loop in readBytes stops when nothing is queued
  // instead of hanging.
  Pty() {
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  // Waits until the far end has received `expected` bytes, then gives them.
  std::string readBytes(size_t expected) {
    std::string got;
    vorn::testing::eventually([&] {
      char buffer[256];
      ssize_t n;
      while ((n = ::read(master, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
      // Bytes beyond the expected count are returned too, so that they fail the caller's
      // comparison.
      return got.size() >= expected;
    });
    return got;
  }
  termios mode() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;
};

// Compares the four flag words alone; control characters and speeds are left out.
bool sameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

TEST(SessionGuard, TakesTheConsoleAndGivesItBackInReverseOrder) {
  Pty pty;
  const termios before = pty.mode();
  const std::string enter = SessionGuard::enterSequence;
  const std::string leave = SessionGuard::leaveSequence;
  EXPECT_EQ(enter, "\x1b[?1049h\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[?25l\x1b[?7l");
  // The leave sequence undoes the modes from last to first, with h and l exchanged.
  EXPECT_EQ(leave, "\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1049l");
  {
    SessionGuard guard(pty.slave, pty.slave);
    EXPECT_EQ(pty.readBytes(enter.size()), enter);
    termios raw = pty.mode();
    // Without these flags keys arrive one by one, are not echoed, and ctrl+c is a byte rather than
    // a signal.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

    guard.release();
    EXPECT_EQ(pty.readBytes(leave.size()), leave);
    EXPECT_TRUE(sameMode(pty.mode(), before));
    guard.release();  // a second release writes nothing

    guard.take();
    // Had the second release written anything, those bytes would stand before the enter sequence
    // here.
    EXPECT_EQ(pty.readBytes(enter.size()), enter);
    EXPECT_FALSE(sameMode(pty.mode(), before));
  }
  // The guard was taken again before its scope ended, so this release is the destructor's work.
  EXPECT_EQ(pty.readBytes(leave.size()), leave);
  EXPECT_TRUE(sameMode(pty.mode(), before));
}

TEST(SessionGuard, RefusesWhatIsNoConsole) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // A pipe has no terminal mode to save or change.
  EXPECT_THROW({ SessionGuard guard(ends[0], ends[1]); }, Error);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace vorn::tui
