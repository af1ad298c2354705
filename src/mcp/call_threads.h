#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::mcp {

// Runs tool calls each on a thread of its own, so that calls waiting on the
// platform hold up neither each other nor anything else, and at most
// `limit` at once: past that a call is refused at once, never queued.
class CallThreads {
 public:
  // For work that counts its threads itself.
  static constexpr size_t kNoLimit = SIZE_MAX;

  explicit CallThreads(size_t limit);
  // Waits for the calls still running.
  ~CallThreads();
  CallThreads(const CallThreads&) = delete;
  CallThreads& operator=(const CallThreads&) = delete;

  size_t limit() const { return limit_; }

  // Starts the work, which must not throw, on a thread of its own; false
  // when `limit` calls are running. What the work holds is let go before it
  // counts as ended.
  bool tryStart(std::function<void()> work);
  // Waits until every call started has ended.
  void join();

 private:
  using Slot = std::list<std::thread>::iterator;
  void ended(Slot slot);
  // Joins the threads whose work has ended; with the lock held.
  void reap();

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable idle_;
  size_t running_ = 0;
  std::list<std::thread> threads_;
  std::vector<Slot> endedThreads_;
};

}  // namespace vorn::mcp
