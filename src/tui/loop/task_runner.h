#pragma once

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
// every thread.
class TaskRunner {
 public:
  TaskRunner(Context ctx, std::function<void(Msg)> post);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  void start(Task task);
  void start(Timer timer);
  // Cancels the context and waits for every thread.
  void stop();

 private:
  using Work = std::function<std::optional<Msg>()>;
  void spawn(Work work);
  void serve();

  Context ctx_;
  std::function<void(Msg)> post_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Work> queue_;
  size_t idle_ = 0;  // threads waiting for work
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace vorn::tui
