#include "tui/loop/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "support/eventually.h"

namespace vorn::tui {
namespace {

using namespace std::chrono_literals;

struct Posted {
  std::mutex mutex;
  std::vector<Msg> msgs;
  size_t size() {
    std::lock_guard lock(mutex);
    return msgs.size();
  }
};

TEST(TaskRunner, PostsEachResultAndEndsEverythingWhenStopped) {
  Posted posted;
  TaskRunner runner(Context().withCancel(), [&](Msg msg) {
    std::lock_guard lock(posted.mutex);
    posted.msgs.push_back(std::move(msg));
  });
  runner.start(Task{[](const Context&) -> Msg { return CommandDoneMsg{}; }});
  runner.start(Timer{1ms, []() -> Msg { return TickMsg{}; }});
  ASSERT_TRUE(vorn::testing::eventually([&] { return posted.size() == 2; }));

  std::atomic<bool> blockedEnded{false};
  runner.start(Task{[&](const Context& ctx) -> Msg {
    while (!ctx.done()) ctx.sleepFor(10ms);
    blockedEnded = true;
    return CommandDoneMsg{};
  }});
  runner.start(Timer{std::chrono::hours(1), []() -> Msg { return TickMsg{}; }});
  runner.stop();  // returns only once both have ended
  EXPECT_TRUE(blockedEnded);
  EXPECT_EQ(posted.size(), 2u);  // nothing is posted after the stop
}

}  // namespace
}  // namespace vorn::tui
