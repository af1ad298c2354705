/*
 * Follows the console key through its two paths. With access on, the key returns at once a command
 * that hands the terminal to a child process; with access off, it asks first, turns access on
 * through the API and opens the console only after that succeeds. The tests play the event loop by
 * hand: runTask runs a returned command, and apply feeds its message to the model and passes back
 * the next command.
 */
#include "tui/keys/app_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/keys/dispatch.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::apply;
using testing::FakeAPI;
using testing::press;
using testing::runTask;

TEST(Console, OpensAtOnceOrAfterTurningAccessOn) {
  auto api = std::make_shared<FakeAPI>();
  Model m = appScreen(api);
  m.opt.console = [](const std::string& project, const std::string& app, const std::string& kind) {
    return ChildProcess{.program = "vornctl", .args = {project, app, kind}};
  };
  auto handedOver = [](const Cmd& cmd) {
    // A command of any other kind gives an empty list, so a wrong result shows up as a failed
    // comparison instead of a null access.
    const RunWithTerminal* run = cmd.as<RunWithTerminal>();
    return run == nullptr ? std::vector<std::string>{} : run->process.args;
  };
  m.app.execEnabled = true;
  EXPECT_EQ(handedOver(key(m, press("c"))), (std::vector<std::string>{"shop", "web", "service"}));

  m.app.execEnabled = false;
  // With access off the key returns no command; it only leaves a question waiting in the model.
  EXPECT_TRUE(key(m, press("c")).empty());
  ASSERT_EQ(m.confirm, Question::console);
  Cmd enabling = key(m, press("y"));
  EXPECT_TRUE(m.loading);
  Cmd opened;
  m = apply(std::move(m), {runTask(enabling)}, &opened);
  // The API gets the project's id p1, while the console launcher above gets its name, shop.
  EXPECT_EQ(api->calls(), std::vector<std::string>{"setExecEnabled p1 web on"});
  EXPECT_TRUE(m.app.execEnabled);
  EXPECT_FALSE(m.loading);
  const RunWithTerminal* run = opened.as<RunWithTerminal>();
  ASSERT_NE(run, nullptr);
  // The done callback turns the child's exit error into a message; it has to go through apply
  // before the model shows it.
  m = apply(std::move(m), {run->done(std::make_shared<Error>("exit status 2"))});
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "console: exit status 2");
}

TEST(Console, AFailedEnablingOpensNoConsole) {
  auto api = std::make_shared<FakeAPI>();
  // Calls named here fail in the fake API.
  api->failing = {"setExecEnabled"};
  Model m = appScreen(api);
  m.opt.console = [](const std::string&, const std::string&, const std::string&) { return ChildProcess{}; };
  key(m, press("c"));
  Cmd enabling = key(m, press("y"));
  Cmd opened;
  m = apply(std::move(m), {runTask(enabling)}, &opened);
  // The failure must end the chain: no follow-up command, and access still counts as off.
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(m.app.execEnabled);
  ASSERT_NE(m.err, nullptr);
  EXPECT_EQ(m.err->message(), "console access: setExecEnabled failed");
}

}  // namespace
}  // namespace vorn::tui
