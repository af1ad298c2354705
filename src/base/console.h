#pragma once

#include <optional>
#include <string>
#include <termios.h>

namespace vorn::console {

// Whether the descriptor is a console (its terminal mode can be read).
bool isTerminal(int fd);

// Whether the console behind fd has hung up: its other side has closed (the
// window of a terminal emulator, the master of a pseudo-terminal).
bool hasHungUp(int fd);

struct Size {
  int columns = 0;
  int rows = 0;
};

// The console's size, or nothing when fd is no console.
std::optional<Size> size(int fd);

// Puts a console into raw mode for its lifetime and restores the earlier
// mode when it ends, on every way out. Throws when fd is no console.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  void restore();

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// Reads one line from fd one byte at a time, so that nothing after the line
// break is taken from the descriptor. The line break is not returned. A line
// longer than maxLength bytes gives the empty line, and reading stops at the
// byte past the limit, so that an endless input is not read to its end.
// Nothing when the input ended before any byte was read; throws on a read
// error.
std::optional<std::string> readLine(int fd, size_t maxLength);

// The longest line readHiddenLine takes, in bytes.
constexpr size_t kMaxHiddenLine = 65536;

// Reads one line from a console with echo off, for a password or another
// secret. The console is read byte by byte in non-canonical mode up to the
// line feed or carriage return, so a pasted line longer than the terminal's
// own line limit (4095 bytes) arrives whole. The console's editing keys work
// as in a canonical read: erase removes the last character, word-erase the
// last word, kill the whole line, literal-next takes the next byte as it is
// (an editing key or a line end too), and end-of-file on an empty line ends
// the input (an empty line is returned). A longer line than
// kMaxHiddenLine is read to its end and refused with "the line is longer
// than 65536 bytes", never cut. The earlier mode comes back on every way
// out: on return, on an error, and on an interrupt, termination, hang-up or
// quit signal, which restores it and then ends the program as the signal
// would have. Throws the system's text when fd is no console.
std::string readHiddenLine(int fd);

}  // namespace vorn::console
