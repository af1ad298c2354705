/*
 * Commands enter one queue, and each thread in serve takes the next, runs it unlocked and posts
 * its message. The mutex guards the queue, the idle count and the two outstanding counts, on which
 * cancel and stop wait. Stopping goes in order: cancel the view's context, wait for its commands,
 * allow the finishing ones until the deadline, then join.
 */
#include "tui/loop/task_runner.h"

namespace vorn::tui {

TaskRunner::TaskRunner(Context ctx, std::function<void(Msg)> post) : ctx_(std::move(ctx)), post_(std::move(post)) {}

TaskRunner::~TaskRunner() { stop(); }

void TaskRunner::start(Task task) {
  // Read before the task is moved into the closure.
  const OnQuit onQuit = task.onQuit;
  Context ctx = onQuit == OnQuit::finish ? finishCtx_ : ctx_;
  spawn([task = std::move(task), ctx = std::move(ctx)]() -> std::optional<Msg> { return taskMessage(task, ctx); },
        onQuit);
}

void TaskRunner::start(Timer timer) {
  spawn(
      [timer = std::move(timer), ctx = ctx_]() -> std::optional<Msg> {
        if (!ctx.sleepFor(timer.after)) return std::nullopt;
        return timer.fire();
      },
      OnQuit::cancel);
}

void TaskRunner::spawn(Work work, OnQuit onQuit) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  queue_.push_back(Queued{std::move(work), onQuit});
  ++outstanding(onQuit);
  // An idle thread counts until it wakes, and so does its entry in the queue. With one idle
  // thread, a second queued command therefore starts a new thread.
  if (queue_.size() <= idle_) {
    queued_.notify_one();
  } else {
    threads_.emplace_back([this] { serve(); });
  }
}

void TaskRunner::serve() {
  for (;;) {
    Queued next;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      // What was started before the stop still runs, under the cancelled context.
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<Msg> msg;
    // Nothing a command throws ends the thread, and with it the process.
    try {
      msg = next.work();
    } catch (...) {
      msg = ErrMsg{.err = captureError(std::current_exception())};
    }
    // Nothing is posted once the view is ending.
    if (msg && !ctx_.done()) post_(std::move(*msg));
    {
      std::lock_guard lock(mutex_);
      // Lowered only after the post, so that cancel cannot return while a message is still being
      // handed over.
      --outstanding(next.onQuit);
    }
    ended_.notify_all();
  }
}

void TaskRunner::cancel() {
  ctx_.cancel();
  std::unique_lock lock(mutex_);
  stopping_ = true;
  queued_.notify_all();
  ended_.wait(lock, [this] { return cancelling_ == 0; });
}

void TaskRunner::stop(Clock::time_point finishBy) {
  cancel();
  std::vector<std::thread> all;
  {
    std::unique_lock lock(mutex_);
    // The default finishBy lies in the past, so the destructor grants no grace.
    ended_.wait_until(lock, finishBy, [this] { return finishing_ == 0; });
    finishCtx_.cancel();
    all.swap(threads_);
  }
  queued_.notify_all();
  // Joined without the lock, which serve needs in order to finish.
  for (std::thread& thread : all) thread.join();
}

}  // namespace vorn::tui
