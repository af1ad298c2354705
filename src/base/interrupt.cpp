#include "base/interrupt.h"

#include <pthread.h>

namespace vorn {

CancelOnInterrupt::CancelOnInterrupt(Context ctx) : ctx_(std::move(ctx)) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
  watcher_ = std::thread([this] { watch(); });
}

CancelOnInterrupt::~CancelOnInterrupt() {
  stopping_ = true;
  // Wakes the watcher; the signal is aimed at that thread alone.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void CancelOnInterrupt::watch() {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals_, &signal) != 0) continue;
    if (stopping_) return;
    ctx_.cancel();
  }
}

}  // namespace vorn
