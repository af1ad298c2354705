#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "tui/state/model.h"

namespace vorn::tui {

// What job control asks of the loop: give the console back and stop
// (suspend), or take the console again after a stop (resume).
enum class JobControl { suspend, resume };

// A message for the model, or a request for the loop itself.
using Inbound = std::variant<Msg, JobControl>;

// The one queue of the event loop, filled from any task.
class Inbox {
 public:
  void post(Msg msg);
  void post(JobControl request);
  // Asks the loop to end (a termination signal or a failed reader).
  void hangUp(ErrorPtr reason = nullptr);
  // The next entry, waiting for one until the deadline when there is one;
  // nothing once hung up or when the deadline passed first.
  std::optional<Inbound> next(std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  bool hungUp();
  ErrorPtr hangUpReason();

 private:
  void push(Inbound entry);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Inbound> entries_;
  bool hungUp_ = false;
  ErrorPtr reason_;
};

}  // namespace vorn::tui
