/*
 * Passes messages from any thread to the event loop, with one mutex over all shared state.
 */
#include "tui/inbox.h"

namespace vorn::tui {

void Inbox::post(Msg msg) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(msg));
  changed_.notify_one();
}

void Inbox::hangUp(ErrorPtr reason) {
  std::lock_guard lock(mutex_);
  // The first hang-up decides the reason; a later call can't replace it.
  if (!hungUp_) reason_ = std::move(reason);
  hungUp_ = true;
  changed_.notify_one();
}

std::optional<Msg> Inbox::next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return hungUp_ || !messages_.empty(); });
  // A hang-up wins over messages still queued, which are then never handed out.
  if (hungUp_) return std::nullopt;
  Msg msg = std::move(messages_.front());
  messages_.pop_front();
  return msg;
}

ErrorPtr Inbox::hangUpReason() {
  std::lock_guard lock(mutex_);
  return reason_;
}

}  // namespace vorn::tui
