#include "tui/follower.h"

#include <chrono>

namespace vorn::tui {

bool LineQueue::put(const Context& ctx, std::string line) {
  std::unique_lock lock(mutex_);
  // The context cannot wake the wait itself, so it is looked at now and then.
  while (!closed_ && lines_.size() >= capacity_) {
    if (ctx.done()) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (closed_) return false;
  lines_.push_back(std::move(line));
  changed_.notify_all();
  return true;
}

std::optional<std::string> LineQueue::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !lines_.empty(); });
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  changed_.notify_all();
  return line;
}

void LineQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

}  // namespace vorn::tui
