#include "base/context_watch.h"

#include <chrono>

namespace vorn {

ContextWatch::ContextWatch(const Context& ctx, std::function<void()> onEnd)
    : watched_(ctx.withCancel()), watcher_([this, onEnd = std::move(onEnd)] {
        // A derived context ends with its parent, and also when released.
        while (watched_.sleepFor(std::chrono::hours(1))) {
        }
        if (!released_) onEnd();
      }) {}

ContextWatch::~ContextWatch() {
  released_ = true;
  watched_.cancel();
  watcher_.join();
}

}  // namespace vorn
