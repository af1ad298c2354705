#include "base/console.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"

namespace vorn::console {

bool isTerminal(int fd) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0;
}

bool hasHungUp(int fd) {
  // A console reports the hang-up whatever is asked for, and at once.
  pollfd watched{fd, 0, 0};
  return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP) != 0;
}

std::optional<Size> size(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::nullopt;
  return Size{ws.ws_col, ws.ws_row};
}

RawMode::RawMode(int fd) : fd_(fd) {
  if (::tcgetattr(fd, &saved_) != 0) throw Error(files::systemError(errno));
  termios raw = saved_;
  ::cfmakeraw(&raw);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) throw Error(files::systemError(errno));
  active_ = true;
}

RawMode::~RawMode() { restore(); }

void RawMode::restore() {
  if (!active_) return;
  ::tcsetattr(fd_, TCSANOW, &saved_);
  active_ = false;
}

std::optional<std::string> readLine(int fd, size_t maxLength) {
  std::string line;
  bool any = false;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(files::systemError(errno));
    }
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    if (line.size() == maxLength) return std::string();
    line += c;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {

// The mode to put back when a signal ends the program during a hidden read
// (one at a time); set before the handlers that read it are installed.
struct ModeToRestore {
  int fd = -1;
  termios mode{};
};
ModeToRestore modeToRestore;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restoreModeAndRaise(int signal) {
  ::tcsetattr(modeToRestore.fd, TCSANOW, &modeToRestore.mode);
  // SA_RESETHAND has put the default action back: the signal, blocked while
  // this runs, ends the program as soon as the handler returns.
  ::raise(signal);
}

// For its lifetime, a signal that would end the program restores the mode
// first. Signals the program ignores stay ignored.
class RestoreOnSignal {
 public:
  RestoreOnSignal(int fd, const termios& mode) {
    modeToRestore = {fd, mode};
    struct sigaction restoring {};
    restoring.sa_handler = restoreModeAndRaise;
    restoring.sa_flags = SA_RESETHAND;
    sigfillset(&restoring.sa_mask);
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &restoring, nullptr);
    }
  }
  ~RestoreOnSignal() {
    for (size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
  }
  RestoreOnSignal(const RestoreOnSignal&) = delete;
  RestoreOnSignal& operator=(const RestoreOnSignal&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)] {};
};

// Puts a mode back when it ends.
class ModeRestorer {
 public:
  ModeRestorer(int fd, const termios& mode) : fd_(fd), mode_(mode) {}
  ~ModeRestorer() { ::tcsetattr(fd_, TCSANOW, &mode_); }
  ModeRestorer(const ModeRestorer&) = delete;
  ModeRestorer& operator=(const ModeRestorer&) = delete;

 private:
  int fd_;
  termios mode_;
};

// Whether c is the console's key at that index of its control characters.
bool isKey(char c, const termios& mode, int index) {
  cc_t key = mode.c_cc[index];
  return key != _POSIX_VDISABLE && static_cast<cc_t>(c) == key;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the last UTF-8 character of a non-empty line starts.
size_t lastCharacterStart(const std::string& line) {
  size_t start = line.size() - 1;
  while (start > 0 && isContinuationByte(line[start])) --start;
  return start;
}

void eraseLastCharacter(std::string& line) {
  if (!line.empty()) line.erase(lastCharacterStart(line));
}

// Letters, digits and the underscore make words for the word-erase key, as
// in the terminal's own line editing, which counts the characters beyond
// ASCII as letters.
bool isWordCharacter(char lead) {
  auto c = static_cast<unsigned char>(lead);
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Removes the last word and whatever follows it, as the word-erase key of a
// canonical read does.
void eraseLastWord(std::string& line) {
  bool inWord = false;
  while (!line.empty()) {
    size_t start = lastCharacterStart(line);
    if (isWordCharacter(line[start])) {
      inWord = true;
    } else if (inWord) {
      break;
    }
    line.erase(start);
  }
}

// The bytes up to the end of the line, with the editing keys of the mode
// applied. The tty does not turn a carriage return into a line feed here, so
// that the literal-next key can take one into the line.
std::string readEditedLine(int fd, const termios& keys) {
  std::string line;
  bool tooLong = false;
  bool literal = false;
  for (;;) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(files::systemError(errno));
    }
    if (n == 0) break;
    bool editing = !literal;
    literal = false;
    if (editing && (c == '\n' || c == '\r')) break;
    if (tooLong) continue;  // the rest of the line is read and dropped
    if (editing && isKey(c, keys, VLNEXT)) {
      literal = true;
    } else if (editing && isKey(c, keys, VEOF)) {
      if (line.empty()) break;
    } else if (editing && (isKey(c, keys, VERASE) || c == '\b')) {
      eraseLastCharacter(line);
    } else if (editing && isKey(c, keys, VWERASE)) {
      eraseLastWord(line);
    } else if (editing && isKey(c, keys, VKILL)) {
      line.clear();
    } else if (line.size() == kMaxHiddenLine) {
      tooLong = true;
    } else {
      line += c;
    }
  }
  if (tooLong) throw Error(fmt::format("the line is longer than {} bytes", kMaxHiddenLine));
  return line;
}

}  // namespace

std::string readHiddenLine(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) throw Error(files::systemError(errno));
  termios hidden = saved;
  // Non-canonical, so that the terminal's line limit does not cut the line;
  // the keys that send signals keep working.
  hidden.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | IEXTEN));
  hidden.c_lflag |= ISIG;
  hidden.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
  hidden.c_cc[VMIN] = 1;
  hidden.c_cc[VTIME] = 0;
  // Declared in this order, the mode is back before the handlers go.
  RestoreOnSignal onSignal(fd, saved);
  ModeRestorer onReturn(fd, saved);
  if (::tcsetattr(fd, TCSANOW, &hidden) != 0) throw Error(files::systemError(errno));
  return readEditedLine(fd, saved);
}

}  // namespace vorn::console
