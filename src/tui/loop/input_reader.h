#pragma once

#include <chrono>
#include <thread>

#include "tui/loop/inbox.h"
#include "tui/terminal/input_decoder.h"

namespace vorn::tui {

// How long the reader waits for the rest of what began.
struct InputWaits {
  // After ESC, before it counts as the escape key alone.
  std::chrono::milliseconds escape{50};
  // Within a paste whose end has not come, before it ends there.
  std::chrono::milliseconds pasteQuiet{200};
};

// Reads the console and the signal pipe on a thread of its own and posts
// what they say: keys, mouse reports, window sizes and job control; a
// termination signal or a console that is gone hangs the inbox up. Stopped
// while a child has the console and while the process is stopped.
class InputReader {
 public:
  InputReader(int inFd, int outFd, int signalFd, Inbox& inbox, InputWaits waits = {});
  ~InputReader();
  InputReader(const InputReader&) = delete;
  InputReader& operator=(const InputReader&) = delete;

  void start();
  void stop();

 private:
  void loop();
  // False when the loop must end.
  bool onSignal();
  bool onInput();
  void postSize();
  // The poll time-out while the decoder waits for more; -1 when it does not.
  int timeout() const;

  int in_;
  int out_;
  int signals_;
  Inbox& inbox_;
  InputWaits waits_;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  InputDecoder decoder_;
  std::thread thread_;
};

}  // namespace vorn::tui
