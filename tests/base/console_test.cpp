/*
 * Checks how a line is read from a plain descriptor and how a hidden line is read from a terminal.
 * Plain reading works on a filled pipe; hidden reading runs in a second thread or a child process
 * on a pseudo-terminal, because it blocks until keys arrive. The test waits for echo to go off,
 * types or sends a signal, and then checks both the result and that the terminal has its former
 * mode back.
 */
#include "base/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <future>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.h"
#include "support/eventually.h"

namespace vorn::console {
namespace {

using testing::eventually;

// True only when every given flag is set, not just one of them. A descriptor whose mode cannot be
// read gives false.
bool hasLocalFlags(int fd, tcflag_t flags) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & flags) == flags;
}

// A mode that cannot be read does not count as echo being off, so a failure here cannot let a
// waiting test go on early.
bool echoIsOff(int fd) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ECHO) == 0;
}

// A pseudo-terminal in its default mode: the reader reads the console end,
// the test types into the other end.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    if (::openpty(&master_, &console_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  }
  ~PseudoTerminal() {
    ::close(console_);
    ::close(master_);
  }
  int console() const { return console_; }
  // Types once the hidden reader has switched echo off: typed before, the
  // line would meet the canonical mode's limit.
  void typeWhenHidden(const std::string& keys) const {
    // A failed wait is recorded but the keys are typed all the same, so the reader can still get
    // its line end and the caller is not left waiting for it.
    EXPECT_TRUE(eventually([&] { return echoIsOff(console_); }));
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1;
  int console_ = -1;
};

// With a limit of 100 the line of 150 is read up to byte 101 and given as empty. The 49 bytes left
// of it then come back as a line of their own.
TEST(ReadLine, TakesOneLineAndStopsReadingPastTheLimit) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string input = "short\r\n" + std::string(150, 'x') + "\nnext\n";
  // All 163 bytes are written before the first read, which works without a second thread because
  // they fit into the pipe's buffer.
  ASSERT_EQ(::write(ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(ends[1]);
  EXPECT_EQ(readLine(ends[0], 100), "short");
  EXPECT_EQ(readLine(ends[0], 100), "") << "a longer line is the empty line";
  EXPECT_EQ(readLine(ends[0], 100), std::string(49, 'x')) << "read up to the byte past the limit";
  EXPECT_EQ(readLine(ends[0], 100), "next");
  // The writing end is closed and the pipe is drained, so there is no line at all, unlike the
  // empty line above.
  EXPECT_EQ(readLine(ends[0], 100), std::nullopt);
  ::close(ends[0]);
}

TEST(HiddenLine, ReadsPastedLinesWholeAndAppliesTheEditingKeys) {
  struct Case {
    const char* name;
    // The bytes as the keys send them: \x7f erases a character, \x15 the line and \x17 a word,
    // \x16 takes the next key literally and \x04 is end of file.
    std::string typed;
    std::string line;
  } cases[] = {
      {"plain", "s3cret\n", "s3cret"},
      {"longer than the canonical limit", std::string(6000, 'p') + "\n", std::string(6000, 'p')},
      {"carriage return ends it", "s3cret\r", "s3cret"},
      {"erase key", "abd\x7f" "c\n", "abc"},
      {"erase removes a whole character", "x\xc3\xa4\x7f" "y\n", "xy"},
      {"kill key", "wrong\x15right\n", "right"},
      {"word-erase key", "one\x17two\n", "two"},
      {"word-erase takes the last word only", "one two\x17\n", "one "},
      {"word-erase takes what follows the word too", "one two-- \x17\n", "one "},
      {"word-erase stops at punctuation", "key-part\x17\n", "key-"},
      {"word-erase counts letters beyond ASCII", "a w\xc3\xb6rd\x17\n", "a "},
      {"literal-next takes an editing key", "a\x16\x17\x16\x15\x16\x7f\x16\x04\n", "a\x17\x15\x7f\x04"},
      {"literal-next takes a line end", "two\x16\rlines\r", "two\rlines"},
      {"literal-next takes itself", "\x16\x16\n", "\x16"},
      {"end of input", "\x04", ""},
      {"end-of-file key inside a line", "a\x04" "b\n", "ab"},
      {"longest line taken", std::string(kMaxHiddenLine, 'q') + "\n", std::string(kMaxHiddenLine, 'q')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal pty;
    // The async policy forces a thread of its own. A deferred call would start only at get(),
    // after the wait for echo to go off had failed.
    auto reading = std::async(std::launch::async, [&] { return readHiddenLine(pty.console()); });
    pty.typeWhenHidden(c.typed);
    EXPECT_EQ(reading.get(), c.line);
    EXPECT_TRUE(hasLocalFlags(pty.console(), ECHO | ICANON | ISIG));
  }
}

TEST(HiddenLine, RefusesALineLongerThanTheLimitAndLeavesWhatFollows) {
  PseudoTerminal pty;
  auto reading = std::async(std::launch::async, [&] {
    try {
      readHiddenLine(pty.console());
    } catch (const Error& e) {
      return e.message();
    }
    return std::string("no error");
  });
  // One byte over the limit is enough to be refused. The rest of that line is consumed too, so the
  // next read starts at "next".
  pty.typeWhenHidden(std::string(kMaxHiddenLine + 1, 'x') + "\nnext\n");
  EXPECT_EQ(reading.get(), "the line is longer than 65536 bytes");
  EXPECT_TRUE(hasLocalFlags(pty.console(), ECHO | ICANON));
  EXPECT_EQ(readLine(pty.console(), 100), "next");
}

// The reader runs in a child process, which the signal ends; the test holds
// the terminal open, so its mode outlives the child.
TEST(HiddenLine, EndingSignalsRestoreTheModeAndStillEndTheProgram) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    PseudoTerminal pty;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        readHiddenLine(pty.console());
      } catch (...) {
      }
      ::_exit(0);
    }
    // The signal may be sent only once echo is off, as before that there would be no changed mode
    // to restore.
    bool hidden = eventually([&] { return echoIsOff(pty.console()); });
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked only after waitpid, so the child is collected even when the wait for echo failed.
    ASSERT_TRUE(hidden);
    // A child whose reader returned or threw would exit with status 0, so this also shows that the
    // signal was not swallowed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(hasLocalFlags(pty.console(), ECHO | ICANON));
  }
}

}  // namespace
}  // namespace vorn::console
