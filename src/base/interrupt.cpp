#include "base/interrupt.h"

#include <pthread.h>

#include <csignal>

namespace vorn {

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

// What a watched signal does once a stop is under way and no watcher takes
// it: nothing.
extern "C" void afterStop(int) {}

// From the first signal taken to the end of the process, so that a later
// one (closing a terminal sends two hang-ups) cannot end it by its default
// action while the stop finishes, the watcher already gone included.
// Programs started later have the default action back, as exec gives it.
void keepCaught(const sigset_t& watched) {
  struct sigaction quiet {};
  quiet.sa_handler = afterStop;
  quiet.sa_flags = SA_RESTART;
  sigemptyset(&quiet.sa_mask);
  for (int signal : kWatched) {
    if (sigismember(&watched, signal) == 1) ::sigaction(signal, &quiet, nullptr);
  }
}

// With its default action, or kept caught after an earlier stop; neither
// ignored nor handled elsewhere. An ignored signal must not be waited for:
// once blocked, it is queued and sigwait takes it all the same.
bool isWatchable(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 &&
         (current.sa_handler == SIG_DFL || current.sa_handler == afterStop);
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(Context ctx, std::optional<Context> hurry)
    : ctx_(std::move(ctx)), hurry_(std::move(hurry)) {
  sigemptyset(&signals_);
  for (int signal : kWatched) {
    if (!isWatchable(signal)) continue;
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
    if (cancelled) {
      if (hurry_) hurry_->cancel();
      continue;
    }
    keepCaught(signals_);
    ctx_.cancel();
    cancelled = true;
  }
}

}  // namespace vorn
