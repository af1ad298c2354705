#pragma once

#include <csignal>
#include <optional>
#include <thread>

#include "base/context.h"

namespace vorn {

// Which signals a watch takes.
enum class WatchedSignals {
  stops,   // interrupt (SIGINT), termination (SIGTERM) and hang-up (SIGHUP)
  hangUp,  // the hang-up alone: interrupt and termination keep their actions
};

// While it lives, each of the signals it watches cancels the given context
// instead of ending the process, so that the work under it stops through its
// own error paths, programs it started in groups of their own included. Once
// one has been taken, the watched signals stay caught until the process
// ends, after the watch too: a later one never cuts the stop short by its
// default action. Only signals with their default action (or caught so after
// an earlier stop) are watched: one the process was started to ignore
// (nohup, a shell's background job) stays ignored. The watched signals are
// blocked in the thread that makes it (and in threads started from there
// afterwards) and taken by a watcher thread with sigwait: no handler runs in
// signal context. One that comes while the watch ends is taken as well, by
// its end if not by the watcher. A thread already running with them
// unblocked could still meet one by its default action: make it while the
// thread that makes it is the only one (a command's main thread, before it
// starts a remote session or a server), and end it there.
class CancelOnInterrupt {
 public:
  // A signal after the first, while the watch lives, cancels `hurry` when it
  // is given, and does nothing else: for work whose orderly end a person may
  // not want to wait for, which then ends what it would have waited for.
  explicit CancelOnInterrupt(Context ctx, WatchedSignals watched = WatchedSignals::stops,
                             std::optional<Context> hurry = std::nullopt);
  ~CancelOnInterrupt();
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  void watch();
  // What a signal taken does: keeps the signals caught, cancels ctx_.
  void take();

  Context ctx_;
  std::optional<Context> hurry_;
  sigset_t signals_{};
  int wake_ = 0;  // a watched signal that ends the watcher; 0 for none watched
  sigset_t previousMask_{};
  std::thread watcher_;
};

// For a wait that finds its console hung up (the window closed): the stop
// that the hang-up signal brings, whether or not a watch takes that signal
// and whichever comes first. The context is cancelled and, from now until
// the process ends, the signals a watch of the stops would watch do
// nothing, so that the hang-ups on their way (the system's and the shell's)
// cannot end the process before its stop is done.
void stopOnHangUp(const Context& ctx);

// Whether the signal is blocked in the calling thread, as the signals a
// watch takes are in the thread that made it and in those started from there
// while it lives.
bool isBlockedHere(int signal);

}  // namespace vorn
