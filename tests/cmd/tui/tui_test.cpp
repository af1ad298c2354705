/*
 * Checks how vornctl starts the terminal view and what it hands over, without drawing anything.
 * ViewStart swaps runView for a recorder, so executing the root command leaves the API, the
 * options and a count of starts in the fixture. The tests then call the recorded callbacks as the
 * view would and look at the child environment, the workspace file, the history file or the
 * request sent. Environment and configuration files must be in place before the command that reads
 * them is executed.
 */
#include "cmd/tui/tui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/error.h"
#include "cmd/root/root.h"
#include "cmd/shared/services.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::cmd {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

// The real root run in this process, with the view and the console test
// replaced, against a temporary configuration folder.
class ViewStart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("config/workspaces.json", R"({"current": "acme", "workspaces": {"acme": {"org": "z0"}}})");
    dir_.write("config/tui-history", "deployments list\nlogs web\n");
    // The inherited VORN_ORG and VORN_WORKSPACE are removed so that the organisation can come only
    // from the workspace file above. A token and a capable TERM are needed for the plain root
    // command to reach the view.
    env_.set("VORN_TOKEN", "t")
        .set("VORN_API_URL", "http://127.0.0.1:9")
        .set("TERM", "xterm-256color")
        .unset("VORN_ORG")
        .unset("VORN_WORKSPACE");
    root_ = newRootCmd();
    root_->setOut(out_);
  }
  // The order of members matters: the folder and the environment come before the overrides, and
  // the command after them, so the command is destroyed while the overrides still hold.
  TempDir dir_;
  ScopedEnv env_;
  testing::ScopedOverride<decltype(workspace::configDir)> config_{workspace::configDir,
                                                                  [this] { return dir_.file("config"); }};
  // Stands in for the view: it returns at once and keeps what it was given for the test to
  // inspect.
  testing::ScopedOverride<decltype(runView)> view_{runView, [this](std::shared_ptr<tui::API> api, tui::Options opt) {
                                                     ++views_;
                                                     api_ = std::move(api);
                                                     opt_ = std::move(opt);
                                                   }};
  // Replaced by itself, because the tests assign isInteractive directly; this guard is what holds
  // the original value.
  testing::ScopedOverride<decltype(isInteractive)> interactive_{isInteractive, isInteractive};
  std::unique_ptr<cli::Command> root_;
  std::ostringstream out_;
  int views_ = 0;
  std::shared_ptr<tui::API> api_;
  tui::Options opt_;
};

TEST_F(ViewStart, RootOpensTheViewOnlyInAConsole) {
  isInteractive = [] { return false; };
  cli::execute(*root_, {});
  EXPECT_EQ(views_, 0);
  EXPECT_NE(out_.str().find("Usage:\n  vornctl [flags]"), std::string::npos) << out_.str();

  isInteractive = [] { return true; };
  // Drops the help printed by the first run, so that the empty output below speaks for the second
  // run alone.
  out_.str("");
  cli::execute(*root_, {});
  EXPECT_EQ(views_, 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(api_, nullptr);

  // A console that cannot address the cursor gets the help, and no sign-in
  // is asked for.
  env_.set("TERM", "dumb").unset("VORN_TOKEN");
  root_ = newRootCmd();
  root_->setOut(out_);
  cli::execute(*root_, {});
  // Still one start, from the run before: this one must not add another.
  EXPECT_EQ(views_, 1);
  EXPECT_NE(out_.str().find("Usage:\n  vornctl [flags]"), std::string::npos) << out_.str();
}

TEST_F(ViewStart, TuiCommandHandsTheViewItsServices) {
  isInteractive = [] { return false; };
  cli::execute(*root_, {"tui", "--workspace", "acme"});
  ASSERT_EQ(views_, 1) << "tui starts the view without a console too";
  EXPECT_EQ(opt_.history, (std::vector<std::string>{"deployments list", "logs web"}));
  EXPECT_TRUE(std::any_of(opt_.commands.begin(), opt_.commands.end(),
                          [](const tui::Command& c) { return c.path == "deployments restart"; }));
  EXPECT_EQ(opt_.refresh.count(), 0);
  EXPECT_EQ(opt_.format(50, "percent"), "50.0 %");
  ASSERT_TRUE(opt_.run && opt_.console && opt_.capture && opt_.open && opt_.copy && opt_.saveHistory && opt_.spark);

  // Picks the organisation and workspace entries out of a child's environment, in their order
  // there. A variable set twice would appear twice and fail the comparison, so a switch has to
  // replace the old entry.
  auto org = [](const tui::ChildProcess& child) {
    std::vector<std::string> found;
    std::copy_if(child.environment.begin(), child.environment.end(), std::back_inserter(found),
                 [](const std::string& e) {
                   return e.rfind("VORN_ORG=", 0) == 0 || e.rfind("VORN_WORKSPACE=", 0) == 0;
                 });
    return found;
  };
  EXPECT_EQ(org(opt_.run({"deployments", "list"})), (std::vector<std::string>{"VORN_ORG=z0", "VORN_WORKSPACE=acme"}));

  // The switch must reach both later child processes and the stored workspace: VORN_ORG goes from
  // z0 to z2 while the workspace stays "acme".
  opt_.switchOrg(client::MyOrg{.zitadelID = "z2", .name = "Beta"});
  EXPECT_EQ(org(opt_.run({"deployments", "list"})), (std::vector<std::string>{"VORN_ORG=z2", "VORN_WORKSPACE=acme"}));
  auto stored = workspace::File::load().workspaces["acme"];
  EXPECT_EQ(stored.org, "z2");
  EXPECT_EQ(stored.orgName, "Beta");

  // The lines given become the whole file. Were they appended, the first two would stand there
  // twice.
  opt_.saveHistory(Context(), {"deployments list", "logs web", "a"});
  EXPECT_EQ(dir_.read("config/tui-history"), "deployments list\nlogs web\na\n");
}

TEST_F(ViewStart, TablesReadThroughTheClientThatTheOrganisationSwitchChanges) {
  testing::FakePlatform fake;
  fake.on("GET", "/api/v1/members").reply(200, R"([{"principal_id":"u-1","email":"","role":"owner"}])");
  // Must come before the command runs, since it replaces the address set in SetUp.
  env_.set("VORN_API_URL", fake.url());
  cli::execute(*root_, {"tui", "--workspace", "acme"});
  ASSERT_EQ(views_, 1);
  ASSERT_EQ(opt_.tables.size(), 18u);

  // The tables were handed over before this switch, so the header checked below shows that they
  // share the client it changes and hold no copy with the old organisation.
  opt_.switchOrg(client::MyOrg{.zitadelID = "z2", .name = "Beta"});
  tui::Table members = opt_.tables.at("Members")(Context(), client::Project{}, "");
  // An empty email shows "-", but the principal type, absent from the reply, leaves its cell
  // blank.
  EXPECT_EQ(members.rows, (std::vector<std::vector<std::string>>{{"u-1", "-", "owner", ""}}));
  EXPECT_EQ(fake.lastRequest("GET", "/api/v1/members").header("X-Vorn-Org"), "z2");
}

// The extra word is taken for a subcommand's name, hence the wording of the error.
TEST(TuiCommand, RefusesArguments) {
  testing::CliRunner cli;
  auto result = cli.run({"tui", "extra"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: unknown command \"extra\" for \"vornctl tui\"\n");
  EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace vorn::cmd
