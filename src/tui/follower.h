#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/context.h"
#include "tui/api.h"
#include "tui/options.h"

namespace vorn::tui {

// What the reader hands the event loop: a line as read, or the error that
// kept the stream from opening, which is always the last entry. The error is
// its own field, so no line can pass for one.
struct FollowEntry {
  std::string line;
  ErrorPtr err;
};

// A first-in, first-out queue of entries between one producer task and the
// event loop, holding at most `capacity` of them: put waits for room.
class LineQueue {
 public:
  explicit LineQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue was closed or ctx ended before there was room.
  bool put(const Context& ctx, FollowEntry entry);
  // The next entry; nothing once the queue is closed and empty.
  std::optional<FollowEntry> take();
  // Wakes every waiting put and take; later puts are refused.
  void close();

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<FollowEntry> entries_;
  bool closed_ = false;
};

// One live-log follow, shared by reference between the model and the
// waitLine commands; its reader thread holds only the context and the queue.
class Follower {
 public:
  static constexpr size_t queueSize = 256;
  // Longer lines are cut, so one endless line cannot fill the memory.
  static constexpr size_t maxLine = size_t{1} << 20;
  static constexpr const char* cutMark = " [line cut at 1 MiB]";

  explicit Follower(Context context) : ctx(std::move(context)) {}
  // Cancels and waits for the reader, so that it never outlives the view.
  ~Follower();
  Follower(const Follower&) = delete;
  Follower& operator=(const Follower&) = delete;

  // Starts the reader on the app's log stream.
  void start(std::shared_ptr<API> api, std::string projectID, std::string app);
  // Stops the reader: a waiting put gives up at once, a waiting take ends
  // after the entries already queued, and the stream's read observes ctx.
  void cancel();

  Context ctx;
  LineQueue lines{queueSize};

 private:
  std::thread reader_;
};

// Reads the stream into the queue line by line until it ends, fails or ctx
// ends; pieces are split at line feeds and lose their line-end characters.
// The queue is closed on every way out.
void readLines(const Context& ctx, ByteStream& stream, LineQueue& lines);

}  // namespace vorn::tui
