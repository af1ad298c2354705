#include "tui/loop/task_runner.h"

namespace vorn::tui {

TaskRunner::TaskRunner(Context ctx, std::function<void(Msg)> post) : ctx_(std::move(ctx)), post_(std::move(post)) {}

TaskRunner::~TaskRunner() { stop(); }

void TaskRunner::start(Task task) {
  spawn([task = std::move(task), ctx = ctx_]() -> std::optional<Msg> { return taskMessage(task, ctx); });
}

void TaskRunner::start(Timer timer) {
  spawn([timer = std::move(timer), ctx = ctx_]() -> std::optional<Msg> {
    if (!ctx.sleepFor(timer.after)) return std::nullopt;
    return timer.fire();
  });
}

void TaskRunner::spawn(Work work) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  queue_.push_back(std::move(work));
  if (queue_.size() <= idle_) {
    queued_.notify_one();
  } else {
    threads_.emplace_back([this] { serve(); });
  }
}

void TaskRunner::serve() {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      // What was started before the stop still runs, under the cancelled context.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    std::optional<Msg> msg;
    // Nothing a command throws ends the thread, and with it the process.
    try {
      msg = work();
    } catch (...) {
      msg = ErrMsg{.err = captureError(std::current_exception())};
    }
    // Nothing is posted once the view is ending.
    if (msg && !ctx_.done()) post_(std::move(*msg));
  }
}

void TaskRunner::stop() {
  ctx_.cancel();
  std::vector<std::thread> all;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    all.swap(threads_);
  }
  queued_.notify_all();
  for (std::thread& thread : all) thread.join();
}

}  // namespace vorn::tui
