#include "tui/loop/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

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
  // What a runner posts to, to keep the messages here.
  std::function<void(Msg)> keep() {
    return [this](Msg msg) {
      std::lock_guard lock(mutex);
      msgs.push_back(std::move(msg));
    };
  }
};

TEST(TaskRunner, PostsEachResultAndEndsEverythingWhenStopped) {
  Posted posted;
  TaskRunner runner(Context().withCancel(), posted.keep());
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

// A command that throws posts what its task makes of the error, or an error
// that is no load's reply, and the runner goes on.
TEST(TaskRunner, ACommandThatThrowsPostsItsFailure) {
  Posted posted;
  TaskRunner runner(Context().withCancel(), posted.keep());
  runner.start(Task{.run = [](const Context&) -> Msg { throw Error("no room"); },
                    .failed = [](ErrorPtr err) -> Msg { return CommandDoneMsg{std::move(err)}; }});
  ASSERT_TRUE(vorn::testing::eventually([&] { return posted.size() == 1; }));
  runner.start(Task{.run = [](const Context&) -> Msg { throw std::runtime_error("bad state"); }});
  ASSERT_TRUE(vorn::testing::eventually([&] { return posted.size() == 2; }));
  runner.start(Task{[](const Context&) -> Msg { return TickMsg{}; }});
  ASSERT_TRUE(vorn::testing::eventually([&] { return posted.size() == 3; }));
  runner.stop();

  const auto* done = std::get_if<CommandDoneMsg>(&posted.msgs[0]);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->err->message(), "no room");
  const auto* failed = std::get_if<ErrMsg>(&posted.msgs[1]);
  ASSERT_NE(failed, nullptr);
  EXPECT_FALSE(failed->origin.has_value());
  EXPECT_EQ(failed->err->message(), "bad state");
  EXPECT_TRUE(std::holds_alternative<TickMsg>(posted.msgs[2]));
}

// Cancelled, the runner waits for the view's own commands only; a task
// that finishes on a quit goes on under a context of its own until it ends
// or the grace has passed.
TEST(TaskRunner, TasksThatFinishOnAQuitGetTheirGrace) {
  TaskRunner runner(Context().withCancel(), [](Msg) {});
  std::atomic<bool> ownEnded{false};
  std::atomic<bool> letGo{false};
  std::atomic<bool> finishedUncancelled{false};
  std::atomic<bool> overstayerCancelled{false};
  runner.start(Task{[&](const Context& ctx) -> Msg {
    while (!ctx.done()) ctx.sleepFor(10ms);
    ownEnded = true;
    return TickMsg{};
  }});
  runner.start(Task{.run = [&](const Context& ctx) -> Msg {
                      while (!letGo && !ctx.done()) ctx.sleepFor(10ms);
                      finishedUncancelled = !ctx.done();
                      return TickMsg{};
                    },
                    .onQuit = OnQuit::finish});
  runner.cancel();
  EXPECT_TRUE(ownEnded);
  letGo = true;
  runner.stop(TaskRunner::Clock::now() + std::chrono::hours(1));  // returns once the grace task has ended
  EXPECT_TRUE(finishedUncancelled);

  TaskRunner overstaying(Context().withCancel(), [](Msg) {});
  overstaying.start(Task{.run = [&](const Context& ctx) -> Msg {
                           while (!ctx.done()) ctx.sleepFor(10ms);
                           overstayerCancelled = true;
                           return TickMsg{};
                         },
                         .onQuit = OnQuit::finish});
  overstaying.stop(TaskRunner::Clock::now() + 10ms);
  EXPECT_TRUE(overstayerCancelled);
}

}  // namespace
}  // namespace vorn::tui
