#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "tui/model.h"

namespace vorn::tui {

// The one queue of messages for the event loop, filled from any task.
class Inbox {
 public:
  void post(Msg msg);
  // Asks the loop to end (a termination signal or a failed reader).
  void hangUp(ErrorPtr reason = nullptr);
  // The next message, waiting for one; nothing once hung up.
  std::optional<Msg> next();
  ErrorPtr hangUpReason();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Msg> messages_;
  bool hungUp_ = false;
  ErrorPtr reason_;
};

}  // namespace vorn::tui
