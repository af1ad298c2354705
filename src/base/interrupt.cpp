#include "base/interrupt.h"

#include <pthread.h>

#include <csignal>
#include <cstdlib>

namespace vorn {

namespace {

// As the signal's default action does: it is one that ends the process.
[[noreturn]] void endProcessBy(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal);
  std::_Exit(128 + signal);  // should the signal not end it after all
}

// Neither ignored nor handled elsewhere. An ignored signal must not be
// waited for: once blocked, it is queued and sigwait takes it all the same.
bool hasDefaultAction(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(Context ctx, Repeated repeated) : ctx_(std::move(ctx)), repeated_(repeated) {
  sigemptyset(&signals_);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (!hasDefaultAction(signal)) continue;
    sigaddset(&signals_, signal);
    if (wake_ == 0) wake_ = signal;
  }
  if (wake_ == 0) return;  // every one of them is ignored: nothing to watch
  pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
  watcher_ = std::thread([this] { watch(); });
}

CancelOnInterrupt::~CancelOnInterrupt() {
  if (!watcher_.joinable()) return;
  stopping_ = true;
  // Wakes the watcher with a signal it waits for; aimed at that thread alone.
  pthread_kill(watcher_.native_handle(), wake_);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void CancelOnInterrupt::watch() {
  bool cancelled = false;
  for (;;) {
    int signal = 0;
    if (sigwait(&signals_, &signal) != 0) continue;
    if (stopping_) return;
    if (cancelled && repeated_ == Repeated::endsProcess) endProcessBy(signal);
    ctx_.cancel();
    cancelled = true;
  }
}

}  // namespace vorn
