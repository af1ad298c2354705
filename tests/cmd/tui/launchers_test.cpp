/*
 * Checks how child processes are prepared, run and captured: the environment they get, the shell
 * scripts that wrap them and how their output and end are reported. The client in deps_ holds the
 * organisation that reaches a child as VORN_ORG, and the flags on root_ override inherited
 * variables. A Launcher ties both to a program path; commandProcess and consoleProcess only
 * prepare a child from it, while capture also runs it. Fake programs in bin_ take the program's
 * place and record their arguments, so they must be added before a child starts.
 */
#include "cmd/tui/launchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>

#include "auth/token.h"
#include "base/process.h"
#include "client/client.h"
#include "cmd/root/root.h"
#include "support/eventually.h"
#include "support/fake_programs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using namespace std::chrono_literals;
using testing::FakePrograms;
using testing::ScopedEnv;

// The entries of one name in an environment list.
std::vector<std::string> entries(const std::vector<std::string>& env, const std::string& name) {
  // Returns each match rather than the first, so a comparison with a one-element list also fails
  // when an override is appended beside the inherited entry instead of replacing it.
  std::vector<std::string> found;
  for (const std::string& entry : env) {
    // The "=" is part of the prefix, so a longer variable name that merely starts with this one
    // does not match.
    if (entry.rfind(name + "=", 0) == 0) found.push_back(entry);
  }
  return found;
}

class Launchers : public ::testing::Test {
 protected:
  Launchers() {
    // Children inherit the test's own environment, so a variable set in the developer's shell
    // would otherwise turn up in lists the cases expect to be empty.
    env_.unset("VORN_ORG").unset("VORN_TOKEN").unset("VORN_WORKSPACE").unset("NO_COLOR");
    // The client only carries the organisation here; the tests read it through the children's
    // environment and send no request with it.
    deps_->client = std::make_shared<client::Client>("http://127.0.0.1:9", "auth.invalid", "1", auth::bearerToken("t"));
  }

  void setRootFlag(const std::string& name, const std::string& value) {
    root_->persistentFlags().find(name)->set(value);
  }

  // The Launcher keeps a raw pointer to the command tree, so it must not be used after root_ is
  // replaced or destroyed. The deps are shared, so a later setOrg is seen through it.
  Launcher launcher(const std::string& self) { return Launcher{.self = self, .root = root_.get(), .deps = deps_}; }

  // Runs a prepared child the way the view does, with enter typed at its end.
  static process::Result runChild(const tui::ChildProcess& child) {
    // The newline in the input answers the scripts' "read _". Standard error is merged, so
    // result.out holds what a user would see on the terminal.
    return process::run(Context(), {.program = child.program,
                                    .args = child.args,
                                    .environment = child.environment,
                                    .input = std::string("\n"),
                                    .stdoutMode = process::Output::capture,
                                    .mergeStderr = true});
  }

  ScopedEnv env_;
  std::unique_ptr<cli::Command> root_ = newRootCmd();
  session::DepsPtr deps_ = std::make_shared<session::Deps>();
  FakePrograms bin_;
};

TEST_F(Launchers, ChildEnvAddsOrganisationAndGivenFlags) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> inherited;
    std::string tokenFlag, workspaceFlag, org;
    std::vector<std::string> token, workspace, orgEntries;
  } cases[] = {
      {"nothing set adds nothing", {}, "", "", "", {}, {}, {}},
      {"--token replaces the inherited token",
       {{"VORN_TOKEN", "from-env"}},
       "from-flag",
       "",
       "",
       {"VORN_TOKEN=from-flag"},
       {},
       {}},
      {"an inherited token passes unchanged",
       {{"VORN_TOKEN", "from-env"}},
       "",
       "",
       "",
       {"VORN_TOKEN=from-env"},
       {},
       {}},
      {"no organisation leaves VORN_ORG alone", {{"VORN_ORG", "env-org"}}, "", "", "", {}, {}, {"VORN_ORG=env-org"}},
      {"the client's organisation wins", {{"VORN_ORG", "env-org"}}, "", "", "z1", {}, {}, {"VORN_ORG=z1"}},
      {"--workspace", {{"VORN_WORKSPACE", "a"}}, "", "staging", "", {}, {"VORN_WORKSPACE=staging"}, {}},
  };
  for (const auto& c : cases) {
    // Set anew for each case: the VORN_TOKEN of the third case must be gone by the fourth, which
    // expects none.
    ScopedEnv scoped;
    for (const auto& [name, value] : c.inherited) scoped.set(name, value);
    // A flag stays set on its tree. Without a new one, "from-flag" of the second case would still
    // beat "from-env" in the third.
    root_ = newRootCmd();
    if (!c.tokenFlag.empty()) setRootFlag("token", c.tokenFlag);
    if (!c.workspaceFlag.empty()) setRootFlag("workspace", c.workspaceFlag);
    // Called for an empty organisation too, since deps_ outlives the case: the last case expects
    // no VORN_ORG right after one that used "z1".
    deps_->client->setOrg(c.org);
    std::vector<std::string> env = childEnv(*root_, *deps_);
    EXPECT_EQ(entries(env, "VORN_TOKEN"), c.token) << c.label;
    EXPECT_EQ(entries(env, "VORN_WORKSPACE"), c.workspace) << c.label;
    EXPECT_EQ(entries(env, "VORN_ORG"), c.orgEntries) << c.label;
    EXPECT_FALSE(entries(env, "PATH").empty()) << c.label << ": the program's own environment stays";
  }
}

// One Launcher serves both launches, which shows that the organisation is read when a child is
// prepared, not when the Launcher is made. The first child's environment is already built by then
// and keeps z1.
TEST_F(Launchers, EachChildReadsTheOrganisationAtItsLaunch) {
  Launcher l = launcher("/bin/true");
  deps_->client->setOrg("z1");
  tui::ChildProcess before = commandProcess(l, {"deployments", "list"});
  deps_->client->setOrg("z2");
  tui::ChildProcess after = commandProcess(l, {"deployments", "list"});
  EXPECT_EQ(entries(before.environment, "VORN_ORG"), std::vector<std::string>{"VORN_ORG=z1"});
  EXPECT_EQ(entries(after.environment, "VORN_ORG"), std::vector<std::string>{"VORN_ORG=z2"});
  EXPECT_TRUE(entries(after.environment, "NO_COLOR").empty()) << "only captured children get NO_COLOR";
}

TEST_F(Launchers, ScriptsRunThroughTheShell) {
  // After "sh -c script", the next argument becomes $0, the program, and the rest become "$@", so
  // "my app" stays one argument. The status is saved in s first because printf would overwrite $?.
  EXPECT_EQ(kRunScript, R"("$0" "$@"; s=$?; printf '\n[exit %s] press enter to return ' "$s"; read _; exit "$s")");
  // The prompt sits behind ||, so a console that ends well returns to the view at once and only a
  // failed one waits for enter.
  EXPECT_EQ(kConsoleScript, R"("$0" "$@" || { printf '\npress enter to return '; read _; })");
  bin_.add("ok");
  bin_.add("fails", "exit 3");
  struct Case {
    std::string label;
    std::string self;
    // Takes the Launcher as a parameter because the program's full path is put together only in
    // the loop.
    std::function<tui::ChildProcess(const Launcher&)> prepare;
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {"command that succeeds",
       "ok",
       [](const Launcher& l) { return commandProcess(l, {"deployments", "restart", "my app"}); },
       {"deployments", "restart", "my app"},
       "ok deployments done\n\n[exit 0] press enter to return ",
       0},
      {"command that fails keeps its status",
       "fails",
       [](const Launcher& l) { return commandProcess(l, {"logs", "web"}); },
       {"logs", "web"},
       "\n[exit 3] press enter to return ",
       3},
      {"console on a sandbox",
       "ok",
       [](const Launcher& l) { return consoleProcess(l, "shop", "box", "sandbox"); },
       {"sandbox", "console", "box", "--project", "shop"},
       "ok sandbox done\n",
       0},
      {"console on an app that fails waits for enter",
       "fails",
       [](const Launcher& l) { return consoleProcess(l, "shop", "web", "app"); },
       {"console", "web", "--project", "shop"},
       "\npress enter to return ",
       1},
  };
  for (const auto& c : cases) {
    std::string self = bin_.path() + "/" + c.self;
    // Two cases share each fake program, so the new run is counted against the earlier ones.
    size_t before = bin_.runs(c.self).size();
    tui::ChildProcess child = c.prepare(launcher(self));
    // Fatal, because the checks below index args up to 2.
    ASSERT_GE(child.args.size(), 3u) << c.label;
    EXPECT_EQ(child.program, "/bin/sh") << c.label;
    EXPECT_EQ(child.args[0], "-c") << c.label;
    EXPECT_EQ(child.args[2], self) << c.label;
    process::Result result = runChild(child);
    EXPECT_EQ(result.out, c.out) << c.label;
    EXPECT_EQ(result.exitCode, c.status) << c.label;
    auto runs = bin_.runs(c.self);
    ASSERT_EQ(runs.size(), before + 1) << c.label;
    // The recorded arguments leave out the shell, the script and $0. They also show the kind
    // choosing the command: "sandbox" gives "sandbox console box", "app" gives "console web".
    EXPECT_EQ(runs.back().args, c.args) << c.label;
  }
}

TEST_F(Launchers, CaptureCombinesOutputAndReportsHowItEnded) {
  deps_->client->setOrg("z1");
  bin_.add("mixed", R"(echo one; echo two >&2; echo "NO_COLOR=$NO_COLOR VORN_ORG=$VORN_ORG"; exit 4)");
  bin_.add("ok");
  // Stopped before it writes anything, however slowly it starts.
  bin_.add("idle", "exec /bin/sleep 1000");
  // Writes 5000 bytes without a newline. With a cap of 1000 the capture keeps 1000 of them and
  // adds the notice on its own line, and the cut is not reported as an error.
  bin_.add("loud", R"(/usr/bin/head -c 5000 /dev/zero | /usr/bin/tr '\0' x)");
  struct Case {
    std::string label;
    std::string self;
    CaptureLimits limits;
    std::string out;
    std::string err;  // empty: none
  } cases[] = {
      {"standard error interleaved, exit status", "mixed", {}, "one\ntwo\nNO_COLOR=1 VORN_ORG=z1\n", "exit status 4"},
      {"success", "ok", {}, "ok list done\n", ""},
      {"deadline", "idle", {.deadline = 2s}, "", "still running after 2s: stopped"},
      {"output cap", "loud", {.maxBytes = 1000}, std::string(1000, 'x') + "\n[output cut at 1000 B]\n", ""},
      {"start error", "missing", {}, "", "start " + bin_.path() + "/missing: no such file or directory"},
  };
  for (const auto& c : cases) {
    // "missing" was never added to bin_, so that case fails at the start and its error names the
    // full path.
    tui::Captured got = capture(Context(), launcher(bin_.path() + "/" + c.self), {"list"}, c.limits);
    EXPECT_EQ(got.out, c.out) << c.label;
    EXPECT_EQ(got.err ? got.err->message() : "", c.err) << c.label;
  }
}

// Stopped once it has written, not at a time that a slow start on a loaded
// machine could beat.
TEST_F(Launchers, CaptureKeepsWhatAStoppedChildWrote) {
  testing::TempDir marks;
  const std::string written = marks.file("written");
  // The marker file is made after the echo, so once it exists the output has been written. With
  // exec, sleep takes over the shell's process, so stopping the child stops the sleep too.
  bin_.add("slow", "echo started; : > '" + written + "'; exec /bin/sleep 1000");
  Context ctx = Context().withCancel();
  auto captured =
      std::async(std::launch::async, [&] { return capture(ctx, launcher(bin_.path() + "/slow"), {"list"}); });
  // Not fatal on purpose: returning here would skip the cancel, and the destructor of a std::async
  // future blocks until capture returns.
  EXPECT_TRUE(testing::eventually([&] { return std::filesystem::exists(written); })) << "the child wrote nothing";
  ctx.cancel();
  tui::Captured got = captured.get();
  EXPECT_EQ(got.out, "started\n");
  EXPECT_EQ(got.err ? got.err->message() : "", "context canceled");
}

}  // namespace
}  // namespace vorn::cmd
