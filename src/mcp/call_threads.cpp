#include "mcp/call_threads.h"

#include <system_error>
#include <utility>

namespace vorn::mcp {

CallThreads::CallThreads(size_t limit) : limit_(limit) {}

CallThreads::~CallThreads() { join(); }

bool CallThreads::tryStart(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  reap();
  if (running_ == limit_) return false;
  ++running_;
  Slot slot = threads_.emplace(threads_.end());
  try {
    // The thread takes the lock to end, so it finds its slot filled.
    *slot = std::thread([this, slot, work = std::move(work)]() mutable {
      work();
      work = nullptr;
      ended(slot);
    });
  } catch (const std::system_error&) {
    // No thread to be had now: refused like a call past the limit.
    --running_;
    threads_.erase(slot);
    return false;
  }
  return true;
}

void CallThreads::join() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
  reap();
}

void CallThreads::ended(Slot slot) {
  std::lock_guard lock(mutex_);
  --running_;
  endedThreads_.push_back(slot);
  idle_.notify_all();
}

void CallThreads::reap() {
  for (Slot slot : endedThreads_) {
    slot->join();
    threads_.erase(slot);
  }
  endedThreads_.clear();
}

}  // namespace vorn::mcp
