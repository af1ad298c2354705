#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tui/state/model.h"

namespace vorn::tui {

// Runs the view's background commands (tasks and timers), each on a thread
// of its own under one context, and posts each one's message; a command
// that throws posts its task's failure instead (Task::failed). A thread
// whose command has ended waits for the next one rather than ending, so
// that a stream of short commands (the runs of a followed log) does not
// start a thread each. Ending the runner cancels the context and joins
// every thread; tasks that finish on a quit (OnQuit::finish) run under a
// context of their own, which ends only a grace later.
class TaskRunner {
 public:
  using Clock = std::chrono::steady_clock;

  TaskRunner(Context ctx, std::function<void(Msg)> post);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  void start(Task task);
  void start(Timer timer);
  // Cancels the context and waits until none of the commands under it
  // runs; the tasks that finish on a quit go on. Nothing is posted, and
  // nothing started, afterwards.
  void cancel();
  // Cancels, gives the tasks that finish on a quit until finishBy to end,
  // then cancels them too and waits for every thread.
  void stop(Clock::time_point finishBy = {});

 private:
  using Work = std::function<std::optional<Msg>()>;
  struct Queued {
    Work work;
    OnQuit onQuit = OnQuit::cancel;
  };
  void spawn(Work work, OnQuit onQuit);
  void serve();
  size_t& outstanding(OnQuit onQuit) { return onQuit == OnQuit::finish ? finishing_ : cancelling_; }

  Context ctx_;
  Context finishCtx_ = Context().withCancel();
  std::function<void(Msg)> post_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable ended_;
  std::deque<Queued> queue_;
  size_t idle_ = 0;  // threads waiting for work
  // Commands queued or running, by what a quit does to them.
  size_t cancelling_ = 0;
  size_t finishing_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vorn::tui
