#pragma once

#include <optional>
#include <string>
#include <termios.h>

namespace vorn::console {

// Whether the descriptor is a console (its terminal mode can be read).
bool isTerminal(int fd);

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
// break is taken from the descriptor. The line break is not returned. Nothing
// when the input ended before any byte was read; throws on a read error.
std::optional<std::string> readLine(int fd);

// Reads one line from a console with echo off, restoring the mode afterwards.
// Throws the system's text when fd is no console.
std::string readPassword(int fd);

}  // namespace vorn::console
