#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace vorn::testing {

// A program running in a pseudo-terminal of its own, driven like a person at
// a terminal would: typing, reading the screen's text, resizing the window.
class PtyProcess {
 public:
  PtyProcess(const std::string& program, const std::vector<std::string>& args, int columns, int rows);
  // Kills the program if it still runs.
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void type(const std::string& keys);
  // Closes the terminal's other side, as closing a terminal window does:
  // the program's side hangs up. Nothing it writes afterwards is read.
  void hangUp();
  // Sends the program a signal, as the system would.
  void signal(int number);
  void resize(int columns, int rows);
  // The terminal's mode as set on its program's end; readable as long as a
  // program still holds that end open.
  termios mode() const;
  // Everything the program wrote so far.
  std::string output() const;
  // Waits, at most `limit`, until the output holds the text `times` times.
  bool waitFor(const std::string& text, std::chrono::milliseconds limit = waitLimit, int times = 1) const;
  // Waits, at most `limit`, until the program turned the terminal's echo
  // off, as a password prompt does.
  bool waitForEchoOff(std::chrono::milliseconds limit = waitLimit) const;
  // The exit status once the program ended and all it wrote has been read
  // (within waitLimit), else nothing.
  std::optional<int> wait();

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int stopReading_ = -1;  // readable once the reader is to stop
  std::thread reader_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string output_;
  bool ended_ = false;
};

}  // namespace vorn::testing
