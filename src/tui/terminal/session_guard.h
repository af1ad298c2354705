#pragma once

#include <termios.h>

#include <exception>

namespace vorn::tui {

// Holds the console for the view: raw mode, the alternate screen, SGR mouse
// reports of presses, releases, the wheel and motion with a button held,
// bracketed paste, the cursor hidden and autowrap off. Everything is undone
// in reverse order when the guard ends, when the view hands the console to a
// child (release), and when the program terminates on an uncaught error.
class SessionGuard {
 public:
  // Throws when the input is no console.
  SessionGuard(int inFd, int outFd);
  ~SessionGuard();
  SessionGuard(const SessionGuard&) = delete;
  SessionGuard& operator=(const SessionGuard&) = delete;

  // The console as it was before the view, for a child that takes it over.
  void release();
  // The console taken back after release.
  void take();
  // The console set up again as take does, also while it is held: after
  // the process was stopped and continued, whoever had the console
  // meanwhile may have changed it.
  void renew();

  static constexpr const char* enterSequence = "\x1b[?1049h\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[?25l\x1b[?7l";
  static constexpr const char* leaveSequence = "\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1049l";

 private:
  static void onTerminate();

  int in_;
  int out_;
  termios saved_{};
  bool held_ = false;
  std::terminate_handler previousTerminate_ = nullptr;
};

}  // namespace vorn::tui
