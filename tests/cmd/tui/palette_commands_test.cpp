/*
 * Builds the full command tree, turns it into the palette's flat list once per test, and checks
 * which commands the list holds, their order and the flags they call required. The tests only read
 * the list, by path or from end to end.
 */
#include "cmd/tui/palette_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/text.h"
#include "cmd/root/root.h"

namespace vorn::cmd {
namespace {

class PaletteCommands : public ::testing::Test {
 protected:
  PaletteCommands() {
    // The tree as the program runs it, with help and completion added.
    cli::addDefaultCommands(*root_);
    // Must follow the line above: without help and completion in the tree, the test that they are
    // left out would prove nothing.
    commands_ = paletteCommands(*root_);
  }

  // The pointer leads into commands_ and holds only while that vector is unchanged. It is null for
  // an unknown path, so callers assert before they use it.
  const tui::Command* find(const std::string& path) const {
    auto it = std::find_if(commands_.begin(), commands_.end(), [&](const tui::Command& c) { return c.path == path; });
    return it == commands_.end() ? nullptr : &*it;
  }

  std::unique_ptr<cli::Command> root_ = newRootCmd();
  std::vector<tui::Command> commands_;
};

TEST_F(PaletteCommands, HoldsRunnableCommandsOnly) {
  for (const std::string left : {"help", "completion", "tui", "__complete", "__completeNoDesc", "deployments", "db"}) {
    EXPECT_EQ(find(left), nullptr) << left;
  }
  for (const tui::Command& c : commands_) {
    EXPECT_FALSE(c.path.starts_with("help ") || c.path.starts_with("completion ")) << c.path;
    EXPECT_FALSE(c.path.starts_with("vornctl")) << c.path;
  }
  const tui::Command* list = find("deployments list");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->use, "list");
  EXPECT_TRUE(list->project);
  const tui::Command* version = find("version");
  ASSERT_NE(version, nullptr);
  EXPECT_FALSE(version->project);
}

TEST_F(PaletteCommands, DepthFirstWithSiblingsByName) {
  std::vector<std::vector<std::string>> words;
  // Vectors compare word by word and a prefix sorts first, so a parent's path comes before its
  // children's.
  for (const tui::Command& c : commands_) words.push_back(text::split(c.path, " "));
  EXPECT_TRUE(std::is_sorted(words.begin(), words.end())) << "a parent before its children, siblings by name";
  // An empty list would pass the order check, so the size is checked as well.
  EXPECT_GT(commands_.size(), 50u);
}

TEST_F(PaletteCommands, RequiredListsOwnFlagsButProject) {
  const tui::Command* add = find("notifications add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->required, (std::vector<std::string>{"kind", "url"}));
  const tui::Command* deploy = find("deploy");
  ASSERT_NE(deploy, nullptr);
  EXPECT_TRUE(deploy->project);
  // The need for a project is told by the project field alone, which is why required is empty here
  // although project is true.
  EXPECT_EQ(deploy->required, std::vector<std::string>{}) << "project is left out";
  for (const tui::Command& c : commands_) {
    EXPECT_EQ(std::count(c.required.begin(), c.required.end(), "project"), 0) << c.path;
    EXPECT_TRUE(std::is_sorted(c.required.begin(), c.required.end())) << c.path;
  }
}

}  // namespace
}  // namespace vorn::cmd
