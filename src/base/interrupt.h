#pragma once

#include <atomic>
#include <csignal>
#include <thread>

#include "base/context.h"

namespace vorn {

// While it lives, an interrupt (SIGINT), termination (SIGTERM) or hang-up
// (SIGHUP) cancels the given context instead of ending the process, so that
// the work under it stops through its own error paths, programs it started
// in groups of their own included. The signals are blocked in the thread
// that makes it (and in threads started from there afterwards) and taken by
// a watcher thread with sigwait: no handler runs in signal context. Make it
// on the main thread before other threads start, and end it there.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(Context ctx);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  void watch();

  Context ctx_;
  sigset_t signals_{};
  sigset_t previousMask_{};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

}  // namespace vorn
