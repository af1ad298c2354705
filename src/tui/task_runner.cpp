/*
 * Runs each task or timer on a thread of its own and posts its message from that thread. Workers
 * mark themselves finished under the mutex; the next start joins those, and stop cancels the
 * context and joins the rest.
 */
#include "tui/task_runner.h"

namespace vorn::tui {

TaskRunner::TaskRunner(Context ctx, std::function<void(Msg)> post) : ctx_(std::move(ctx)), post_(std::move(post)) {}

TaskRunner::~TaskRunner() { stop(); }

void TaskRunner::start(Task task) {
  spawn([run = std::move(task.run), ctx = ctx_]() -> std::optional<Msg> { return run(ctx); });
}

void TaskRunner::start(Timer timer) {
  spawn([timer = std::move(timer), ctx = ctx_]() -> std::optional<Msg> {
    // A cancelled wait gives no message, and fire is not called.
    if (!ctx.sleepFor(timer.after)) return std::nullopt;
    return timer.fire();
  });
}

void TaskRunner::spawn(std::function<std::optional<Msg>()> work) {
  joinFinished();
  // Held until the thread is stored, so that no worker counts as finished before it can be joined.
  // The worker's reference stays valid because list elements do not move.
  std::lock_guard lock(mutex_);
  Worker& worker = workers_.emplace_back();
  worker.thread = std::thread([this, &worker, work = std::move(work)] {
    std::optional<Msg> msg = work();
    // Nothing is posted once the view is ending.
    if (msg && !ctx_.done()) post_(std::move(*msg));
    std::lock_guard done(mutex_);
    worker.finished = true;
  });
}

void TaskRunner::joinFinished() {
  std::list<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Steps on first, since splicing takes the element out of this list.
      auto current = it++;
      if (current->finished) finished.splice(finished.end(), workers_, current);
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

void TaskRunner::stop() {
  ctx_.cancel();
  std::list<Worker> all;
  {
    std::lock_guard lock(mutex_);
    // Joined outside the lock, because each worker needs the mutex to finish. A second stop finds
    // the list empty.
    all.swap(workers_);
  }
  for (Worker& worker : all) worker.thread.join();
}

}  // namespace vorn::tui
