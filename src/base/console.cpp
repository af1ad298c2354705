#include "base/console.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/error.h"
#include "base/files.h"

namespace vorn::console {

bool isTerminal(int fd) {
  termios mode{};
  return ::tcgetattr(fd, &mode) == 0;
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

std::optional<std::string> readLine(int fd) {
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
    line += c;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string readPassword(int fd) {
  termios saved{};
  if (::tcgetattr(fd, &saved) != 0) throw Error(files::systemError(errno));
  termios quiet = saved;
  quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
  quiet.c_lflag |= ICANON | ISIG;
  quiet.c_iflag |= ICRNL;
  if (::tcsetattr(fd, TCSANOW, &quiet) != 0) throw Error(files::systemError(errno));
  std::optional<std::string> line;
  try {
    line = readLine(fd);
  } catch (...) {
    ::tcsetattr(fd, TCSANOW, &saved);
    throw;
  }
  ::tcsetattr(fd, TCSANOW, &saved);
  return line.value_or("");
}

}  // namespace vorn::console
