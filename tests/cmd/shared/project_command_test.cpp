/*
 * Runs commands built by projectCommand and appCommand under a root command against a fake
 * platform, and looks at what reaches their actions. A command line passes the flag and argument
 * rules first, then, for an app command, its own check and the check of the app name. Only after
 * that is the project looked up by name and handed to the action. The fixture records actions in
 * acted_ and the command's check in checked_, so a test can tell how far a run came.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/token.h"
#include "base/error.h"
#include "client/client.h"
#include "cmd/shared/project_command.h"
#include "support/error_of.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

constexpr const char* kProjectsPath = "/api/v1/projects";

// A root with a project command and two app commands whose actions and
// checks record what they were given.
class ProjectCommands : public ::testing::Test {
 protected:
  ProjectCommands() {
    deps_->client = std::make_shared<client::Client>(fake_.url(), "auth.invalid", "1", auth::bearerToken("t"));
    // Each action leaves "id:name" of the project and then its arguments, so acted_ shows both
    // which project was found and what was passed on.
    auto record = [this](cli::Command&, const cli::Args& args, const client::Project& project) {
      acted_.push_back(project.id + ":" + project.name);
      for (const auto& arg : args) acted_.push_back(arg);
    };
    root_->add(projectCommand(deps_, {.use = "in-project <name>", .args = cli::exactArgs(1)}, record));
    root_->add(appCommand(
        deps_, {.use = "on-app <app>"},
        [this](const cli::Command&, const cli::Args& args) {
          checked_ = true;
          if (args[0].starts_with("refused")) throw Error("refused by the check");
        },
        record));
    root_->add(appCommand(deps_, {.use = "on-app-and-more <app> <more>", .args = cli::exactArgs(2)}, record));
  }

  // Gives the error's message, or an empty string when the command succeeds.
  std::string run(const cli::Args& args) {
    return testing::errorOf([&] { cli::execute(*root_, args); });
  }

  testing::FakePlatform fake_;
  session::DepsPtr deps_ = std::make_shared<session::Deps>();
  std::unique_ptr<cli::Command> root_ = cli::Command::make({.use = "vornctl"});
  std::vector<std::string> acted_;
  bool checked_ = false;
};

// Only an app command takes its first argument for a name that goes into
// request paths.
TEST_F(ProjectCommands, LookTheProjectUpByItsExactNameAndAct) {
  // The names differ only in case and the wrong one comes first, so a look-up that ignored case
  // would pick p1 and show up in acted_.
  fake_.on("GET", kProjectsPath).reply(200, R"([{"id": "p1", "name": "Shop"}, {"id": "p2", "name": "shop"}])");
  EXPECT_EQ(run({"in-project", "..", "--project", "shop"}), "");
  EXPECT_EQ(run({"on-app", "web", "--project", "shop"}), "");
  EXPECT_EQ(run({"on-app-and-more", "web", "x", "--project", "shop"}), "");
  EXPECT_EQ(acted_, (std::vector<std::string>{"p2:shop", "..", "p2:shop", "web", "p2:shop", "web", "x"}));
  EXPECT_EQ(run({"on-app", "web", "--project", "SHOP"}),
            "project \"SHOP\" not found — create it first with: vornctl projects create SHOP");
  // Still the seven entries from the three runs above: a project that isn't found runs no action.
  EXPECT_EQ(acted_.size(), 7u);
}

// The command's own check comes first, then the app's, then the look-up:
// a refusal sends nothing.
TEST_F(ProjectCommands, AnAppCommandRefusesItsInputBeforeAnyRequest) {
  // "refused\n" would fail the app name check as well, for its newline, so the message proves that
  // the command's own check ran first. In the last case the error spells the escape byte out as
  // visible text, because the raw byte would act on the terminal that shows it.
  struct Case {
    cli::Args args;
    std::string error;
  } cases[] = {
      {{"on-app", "refused\n", "--project", "nowhere"}, "refused by the check"},
      {{"on-app", "..", "--project", "nowhere"},
       "refused to put \"..\" into a request path: an empty, \".\" or \"..\" value would address another "
       "resource"},
      {{"on-app-and-more", "w\x1b[2J", "x", "--project", "nowhere"},
       "refused to put \"w\\x1b[2J\" into a request path: it holds control characters; check the name or id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.args), c.error) << c.args[1];
  }
  EXPECT_TRUE(fake_.requests().empty());
  EXPECT_TRUE(acted_.empty());
}

// An app command takes just the app unless its declaration sets another rule.
TEST_F(ProjectCommands, RequireTheProjectFlagAndTheirArguments) {
  EXPECT_EQ(run({"in-project", "a"}), "required flag(s) \"project\" not set");
  EXPECT_EQ(run({"on-app", "web"}), "required flag(s) \"project\" not set");
  // The missing flag has to be reported before the command's check is called.
  EXPECT_FALSE(checked_);
  EXPECT_EQ(run({"on-app", "web", "api", "--project", "shop"}), "accepts 1 arg(s), received 2");
  EXPECT_EQ(run({"on-app-and-more", "web", "--project", "shop"}), "accepts 2 arg(s), received 1");
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
