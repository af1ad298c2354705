/*
 * Checks how the answer to a yes/no question is handled on the app screen. One key opens the
 * question by setting m.confirm, and m.pending when a vornctl command waits on it; the next key
 * goes through the same key() call and starts the work or cancels it. The returned Cmd is run or
 * inspected by hand, and its reply goes back through update().
 */
#include "tui/keys/question.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/keys/dispatch.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::press;
using testing::runTask;

TEST(Confirmation, OnlyLowerCaseYRestarts) {
  struct Case {
    const char* answer;
    bool restarts;
  };
  for (const Case& c : {Case{"y", true}, Case{"Y", false}, Case{"n", false}, Case{"esc", false}, Case{"enter", false},
                        Case{"q", false}}) {
    SCOPED_TRACE(c.answer);
    auto api = std::make_shared<FakeAPI>();
    Model m = appScreen(api);
    EXPECT_TRUE(key(m, press("R")).empty());
    EXPECT_EQ(m.confirm, Question::restart);

    Cmd cmd = key(m, press(c.answer));
    EXPECT_EQ(m.confirm, Question::none);
    if (c.restarts) {
      EXPECT_TRUE(m.loading);
      EXPECT_EQ(m.notice, "");
      // The Cmd carries the request, and running it yields the reply that update() needs next.
      Msg reply = runTask(cmd);
      EXPECT_EQ(api->calls(), (std::vector<std::string>{"restartDeployment p1 web"}));
      Step step = update(std::move(m), std::move(reply));
      EXPECT_EQ(step.model.notice, "Restart requested");
      // Just the last call is compared, so the reload may make other requests before this one.
      runTask(step.cmd);
      EXPECT_EQ(api->calls().back(), "getDeploymentMetrics p1 web 1h");
    } else {
      EXPECT_TRUE(cmd.empty());
      EXPECT_EQ(m.notice, "Cancelled");
      EXPECT_FALSE(m.loading);
      EXPECT_TRUE(api->calls().empty());
    }
  }
}

TEST(Confirmation, RunRecordsTheCommandAndHandsItTheTerminal) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  key(m, press("D"));
  ASSERT_EQ(m.confirm, Question::run);
  Cmd cmd = key(m, press("y"));
  EXPECT_TRUE(m.pending.empty());
  ASSERT_EQ(m.activity.size(), 1u);
  EXPECT_EQ(m.activity[0].cmd, "deployments delete web --project shop");
  EXPECT_FALSE(m.activity[0].done);
  const RunWithTerminal* run = cmd.as<RunWithTerminal>();
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->process.args, (std::vector<std::string>{"deployments", "delete", "web", "--project", "shop"}));

  // run points into cmd, so cmd has to stay alive until done() has been called.
  Step failed = update(std::move(m), run->done(std::make_shared<Error>("exit status 1")));
  EXPECT_TRUE(failed.cmd.empty());
  EXPECT_TRUE(failed.model.activity[0].done);
  ASSERT_NE(failed.model.err, nullptr);
  EXPECT_EQ(failed.model.err->message(), "command: exit status 1");
}

TEST(Confirmation, AnswerWinsOverAShownError) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  // The error is there before the question opens. The "n" below must still answer the question
  // instead of being spent on dismissing the error.
  m.err = std::make_shared<Error>("boom");
  key(m, press("x"));
  EXPECT_EQ(m.pending, (std::vector<std::string>{"deployments", "stop", "web", "--project", "shop"}));
  key(m, press("n"));
  EXPECT_EQ(m.notice, "Cancelled");
  EXPECT_EQ(m.confirm, Question::none);
}

}  // namespace
}  // namespace vorn::tui
