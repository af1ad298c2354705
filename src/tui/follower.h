#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "base/context.h"

namespace vorn::tui {

// A first-in, first-out queue of lines between one producer task and the
// event loop, holding at most `capacity` entries: put waits for room.
class LineQueue {
 public:
  explicit LineQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue was closed or ctx ended before there was room.
  bool put(const Context& ctx, std::string line);
  // The next line; nothing once the queue is closed and empty.
  std::optional<std::string> take();
  void close();

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> lines_;
  bool closed_ = false;
};

// One live-log follow, shared by reference between the model and its reader
// task. An entry starting with NUL is the reader's error, always the last.
struct Follower {
  static constexpr size_t queueSize = 256;

  explicit Follower(Context context) : ctx(std::move(context)) {}

  void cancel() const { ctx.cancel(); }

  Context ctx;  // cancelled to stop the reader
  LineQueue lines{queueSize};
};

}  // namespace vorn::tui
