#pragma once

#include <csignal>
#include <vector>

namespace vorn::tui {

// While it lives, the given signals are not acted on by the process: each
// one that arrives writes its number as one byte to a pipe, which the event
// loop reads among its other input.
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

// Ignores interrupt and quit while it lives, so that a child on the console
// gets them and the view does not.
class IgnoreInterrupts {
 public:
  IgnoreInterrupts();
  ~IgnoreInterrupts();
  IgnoreInterrupts(const IgnoreInterrupts&) = delete;
  IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousQuit_ {};
};

}  // namespace vorn::tui
