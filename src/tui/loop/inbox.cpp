/*
 * Posting tasks append under the mutex and wake the loop, which takes entries in order through
 * next. A hang-up is a lasting flag beside the queue, so it needs no entry of its own.
 */
#include "tui/loop/inbox.h"

namespace vorn::tui {

void Inbox::post(Msg msg) { push(std::move(msg)); }

void Inbox::post(JobControl request) { push(request); }

void Inbox::push(Inbound entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
  changed_.notify_one();
}

void Inbox::hangUp(ErrorPtr reason) {
  std::lock_guard lock(mutex_);
  // The first hang-up fixes the reason, even a null one.
  if (!hungUp_) reason_ = std::move(reason);
  hungUp_ = true;
  changed_.notify_one();
}

std::optional<Inbound> Inbox::next(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  auto ready = [&] { return hungUp_ || !entries_.empty(); };
  if (deadline) {
    changed_.wait_until(lock, *deadline, ready);
  } else {
    changed_.wait(lock, ready);
  }
  // A hang-up wins over entries still queued, which are then not delivered.
  if (hungUp_ || entries_.empty()) return std::nullopt;
  Inbound entry = std::move(entries_.front());
  entries_.pop_front();
  return entry;
}

bool Inbox::hungUp() {
  std::lock_guard lock(mutex_);
  return hungUp_;
}

ErrorPtr Inbox::hangUpReason() {
  std::lock_guard lock(mutex_);
  return reason_;
}

}  // namespace vorn::tui
