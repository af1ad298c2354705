#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "tui/model.h"

namespace vorn::tui {

// Runs the view's background commands (tasks and timers), each on a thread
// of its own under one context, and posts each one's message. Ending the
// runner cancels the context and joins every thread.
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
  struct Worker {
    std::thread thread;
    bool finished = false;
  };
  void spawn(std::function<std::optional<Msg>()> work);
  void joinFinished();

  Context ctx_;
  std::function<void(Msg)> post_;
  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace vorn::tui
