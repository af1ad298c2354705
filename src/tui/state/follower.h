#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/context.h"
#include "tui/state/api.h"
#include "tui/state/line_batch.h"
#include "tui/state/services.h"

namespace vorn::tui {

// What the event loop takes from the reader at once: the lines that were
// waiting, or else the error that kept the stream from opening. The error is
// its own field, so no line can pass for one.
struct FollowBatch {
  LineBatch lines;
  ErrorPtr err;
};

// A first-in, first-out queue of lines between one producer task and the
// event loop, holding at most `capacity` of them: put waits for room.
class LineQueue {
 public:
  explicit LineQueue(size_t capacity) : capacity_(capacity) {}

  // Adds the lines in order, waiting for room as it fills; false when the
  // queue was closed or ctx ended before all of them found room.
  bool put(const Context& ctx, const LineBatch& batch);
  // Ends the queue with the error, which is taken after every line before it.
  void fail(ErrorPtr err);
  // Every line waiting or, with none, the error, waiting for either; nothing
  // once the queue is closed and empty. Taking the lines together lets the
  // loop handle and draw a run of them once.
  FollowBatch takeAll();
  // Wakes every waiting put and take; later puts are refused.
  void close();

 private:
  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  LineBatch waiting_;
  ErrorPtr err_;
  bool closed_ = false;
};

// One live-log follow, shared by reference between the model and the
// waitLine commands; its reader thread holds only the context and the queue.
class Follower {
 public:
  static constexpr size_t queueSize = 256;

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

// Reads the stream into the queue until it ends, fails or ctx ends: the
// lines each read completes are put together, split at line feeds and
// without their line-end characters. A line longer than the splitter's cut
// size keeps its start behind the cut mark, and its rest is skipped. A read
// that fails other than by a stop ends the queue, after the lines read
// before it, with the error "broke off: " and the failure. The queue is
// closed on every way out.
void readLines(const Context& ctx, ByteStream& stream, LineQueue& lines);

}  // namespace vorn::tui
