#pragma once

#include <csignal>
#include <vector>

namespace vorn::tui {

// While it lives, the given signals are not acted on by the process: each
// one that arrives writes its number as one byte to a pipe, which the event
// loop reads among its other input. A signal the process ignores (as nohup
// leaves a hang-up) stays ignored.
class SignalPipe {
 public:
  explicit SignalPipe(std::vector<int> signals);
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // The end to poll and read.
  int fd() const { return read_; }

 private:
  std::vector<int> signals_;
  std::vector<struct sigaction> previous_;
  int read_ = -1;
  int write_ = -1;
};

// The signals as a child on the console needs them, while it lives:
// interrupt and quit are ignored, so that the child gets them and the view
// does not, and a stop from the terminal stops the view together with the
// child, so that the shell gets the console back.
class ChildSignals {
 public:
  ChildSignals();
  ~ChildSignals();
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousQuit_ {};
  struct sigaction previousStop_ {};
};

}  // namespace vorn::tui
