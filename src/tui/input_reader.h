#pragma once

#include <thread>

#include "tui/inbox.h"
#include "tui/input_decoder.h"

namespace vorn::tui {

// Reads the console and the signal pipe on a thread of its own and posts
// what they say: keys, mouse reports and window sizes; a termination signal
// or a console that is gone hangs the inbox up. Stopped while a child has
// the console.
class InputReader {
 public:
  InputReader(int inFd, int outFd, int signalFd, Inbox& inbox);
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  void start();
  void stop();

  // Waited for after ESC before it counts as the escape key alone.
  static constexpr int escapeWaitMs = 50;

 private:
  void loop();
  // False when the loop must end.
  bool onSignal();
  bool onInput();
  void postSize();

  int in_;
  int out_;
  int signals_;
  Inbox& inbox_;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  InputDecoder decoder_;
  std::thread thread_;
};

}  // namespace vorn::tui
