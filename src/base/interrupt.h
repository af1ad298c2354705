#pragma once

#include <atomic>
#include <csignal>
#include <optional>
#include <thread>

#include "base/context.h"

namespace vorn {

// While it lives, an interrupt (SIGINT), termination (SIGTERM) or hang-up
// (SIGHUP) cancels the given context instead of ending the process, so that
// the work under it stops through its own error paths, programs it started
// in groups of their own included. Once one has been taken, the watched
// signals stay caught until the process ends, after the watch too: a later
// one never cuts the stop short by its default action. Only signals with
// their default action (or caught so after an earlier watch) are watched:
// one the process was started to ignore (nohup, a shell's background job)
// stays ignored. The watched signals are blocked in the thread that makes it
// (and in threads started from there afterwards) and taken by a watcher
// thread with sigwait: no handler runs in signal context.
// Make it on the main thread before other threads start, and end it there.
class CancelOnInterrupt {
 public:
  // A signal after the first, while the watch lives, cancels `hurry` when it
  // is given, and does nothing else: for work whose orderly end a person may
  // not want to wait for, which then ends what it would have waited for.
  explicit CancelOnInterrupt(Context ctx, std::optional<Context> hurry = std::nullopt);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  void watch();

  Context ctx_;
  std::optional<Context> hurry_;
  sigset_t signals_{};
  int wake_ = 0;  // a watched signal that ends the watcher; 0 for none watched
  sigset_t previousMask_{};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

}  // namespace vorn
