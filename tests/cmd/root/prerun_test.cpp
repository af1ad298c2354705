/*
 * Runs small commands under the real root, in this process, to check what the workspace step does
 * to their --project flag. SetUp writes two workspaces, acme with the project shop and bare with
 * none, and each test executes command lines and then looks at the variables bound to the flags
 * and at the active workspace.
 */
#include "cmd/root/prerun.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "auth/active_workspace.h"
#include "base/error.h"
#include "cmd/root/root.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::cmd {
namespace {

using testing::TempDir;

// The real root with one extra command that takes a required --project, run
// in this process against a temporary configuration folder.
class WorkspaceStep : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace::configDir = [this] { return dir_.file("config"); };
    dir_.write("config/workspaces.json",
               R"({"current": "acme", "workspaces": {"acme": {"project": "shop"}, "bare": {}}})");
    ::setenv("VORN_TOKEN", "t", 1);
    root_ = newRootCmd();
    auto probe = cli::Command::make({.use = "probe", .run = [this](cli::Command&, const cli::Args&) { ran_ = true; }});
    probe->flags().addText("project", 0, &project_, "", "Project name (required)");
    probe->flags().markRequired("project");
    // The root takes ownership here, so the reference kept from add is usable only as long as
    // root_ lives.
    auto& added = root_->add(std::move(probe));
    auto blocked = cli::Command::make({.use = "blocked", .run = [](cli::Command&, const cli::Args&) {}});
    blocked->flags().addText("project", 0, &blockedProject_, "", "Project");
    // This flag is not marked required, so a fill that is held back shows as an empty value and
    // not as an error.
    blocked->annotate("vornctl/no-workspace-project", "true");
    root_->add(std::move(blocked));
    probeCmd_ = &added;
  }

  TempDir dir_;
  std::unique_ptr<cli::Command> root_;
  cli::Command* probeCmd_ = nullptr;
  std::string project_, blockedProject_;
  bool ran_ = false;
};

TEST_F(WorkspaceStep, FillsTheRequiredProjectFromTheWorkspace) {
  cli::execute(*root_, {"probe"});
  EXPECT_TRUE(ran_);
  EXPECT_EQ(project_, "shop");
  EXPECT_TRUE(probeCmd_->flagChanged("project"));
  EXPECT_EQ(auth::activeWorkspace(), "acme");
}

TEST_F(WorkspaceStep, GivenProjectWinsAndAnnotationBlocksTheFill) {
  cli::execute(*root_, {"probe", "--project", "web"});
  EXPECT_EQ(project_, "web");
  cli::execute(*root_, {"blocked"});
  EXPECT_EQ(blockedProject_, "");
}

TEST_F(WorkspaceStep, WorkspaceWithoutProjectLeavesTheFlagRequired) {
  try {
    // The flag beats the current workspace acme. As bare has no project, nothing is filled and the
    // required check stops the run, yet bare is already active by then.
    cli::execute(*root_, {"probe", "--workspace", "bare"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "required flag(s) \"project\" not set");
  }
  EXPECT_FALSE(ran_);
  EXPECT_EQ(auth::activeWorkspace(), "bare");
}

}  // namespace
}  // namespace vorn::cmd
