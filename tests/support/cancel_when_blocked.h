#pragma once

#include <thread>

#include "base/context.h"

namespace vorn::testing {

// Cancels the context from a thread of its own once the thread that made
// this object is blocked in the kernel (in a poll, a read, on a condition),
// so that the cancellation meets a wait in progress instead of one yet to
// begin. Cancels anyway when the thread is not seen blocked within the
// bound of eventually.
class CancelWhenBlocked {
 public:
  explicit CancelWhenBlocked(Context ctx);
  ~CancelWhenBlocked();
  CancelWhenBlocked(const CancelWhenBlocked&) = delete;
  CancelWhenBlocked& operator=(const CancelWhenBlocked&) = delete;

  // Waits for the cancellation; false when it came only after the bound,
  // the thread never seen blocked.
  bool cancelledWhileBlocked();

 private:
  bool sawBlocked_ = false;
  std::thread canceller_;
};

}  // namespace vorn::testing
