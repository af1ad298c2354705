#include "base/interrupt.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <span>

namespace vorn {

namespace {

constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kHangUp[] = {SIGHUP};

// The signals of the set, each among the stops.
std::span<const int> members(WatchedSignals watched) {
  return watched == WatchedSignals::hangUp ? std::span<const int>(kHangUp) : std::span<const int>(kStops);
}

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
  for (int signal : kStops) {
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

// The signals of the set that a watch made now would watch.
sigset_t watchableSignals(WatchedSignals watched) {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : members(watched)) {
    if (isWatchable(signal)) sigaddset(&signals, signal);
  }
  return signals;
}

// Whether one of the signals is waiting to be taken by this thread.
bool anyPending(const sigset_t& signals) {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int signal : kStops) {
    if (sigismember(&signals, signal) == 1 && sigismember(&pending, signal) == 1) return true;
  }
  return false;
}

}  // namespace

void stopOnHangUp(const Context& ctx) {
  keepCaught(watchableSignals(WatchedSignals::stops));
  ctx.cancel();
}

bool isBlockedHere(int signal) {
  sigset_t mask;
  return pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, signal) == 1;
}

CancelOnInterrupt::CancelOnInterrupt(Context ctx, WatchedSignals watched, std::optional<Context> hurry)
    : ctx_(std::move(ctx)), hurry_(std::move(hurry)) {
  signals_ = watchableSignals(watched);
  for (int signal : kStops) {
    if (sigismember(&signals_, signal) == 1 && wake_ == 0) wake_ = signal;
  }
  if (wake_ == 0) return;  // every one of them is ignored: nothing to watch
  pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
  watcher_ = std::thread([this] { watch(); });
}

CancelOnInterrupt::~CancelOnInterrupt() {
  if (!watcher_.joinable()) return;
  // Wakes the watcher with a signal it waits for, aimed at that thread
  // alone and marked as the wake, so that it tells it from a real one.
  sigval mark{};
  mark.sival_ptr = this;
  pthread_sigqueue(watcher_.native_handle(), wake_, mark);
  watcher_.join();
  // One that came after the watcher's last wait would meet its default
  // action once unblocked and end the process: it is taken as the watcher
  // takes one.
  if (anyPending(signals_)) take();
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void CancelOnInterrupt::take() {
  keepCaught(signals_);
  ctx_.cancel();
}

void CancelOnInterrupt::watch() {
  bool cancelled = false;
  for (;;) {
    siginfo_t info{};
    if (sigwaitinfo(&signals_, &info) < 0) continue;
    // The end's own wake; any other signal is a real one, also one that
    // comes while the watch ends.
    bool wake = info.si_code == SI_QUEUE && info.si_pid == ::getpid() && info.si_value.sival_ptr == this;
    if (wake) return;
    if (cancelled) {
      if (hurry_) hurry_->cancel();
      continue;
    }
    take();
    cancelled = true;
  }
}

}  // namespace vorn
