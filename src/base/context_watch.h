#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "base/context.h"

namespace vorn {

// Calls a function once, on a task of its own, when the context ends
// (cancellation or deadline), unless the watch was released first. Releasing
// (the destructor) waits for a call already running.
class ContextWatch {
 public:
  ContextWatch(const Context& ctx, std::function<void()> onEnd);
  ~ContextWatch();
  ContextWatch(const ContextWatch&) = delete;
  ContextWatch& operator=(const ContextWatch&) = delete;

 private:
  Context watched_;
  std::atomic<bool> released_{false};
  std::thread watcher_;
};

}  // namespace vorn
