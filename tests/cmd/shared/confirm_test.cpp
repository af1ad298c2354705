#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"
#include "cmd/root/services.h"
#include "cmd/shared/confirm.h"

namespace vorn::cmd {
namespace {

TEST(Confirm, OnlyYesProceeds) {
  struct Case {
    const char* input;
    bool yes;
  } cases[] = {{"y\n", true},  {"  Y  \n", true}, {"yes\n", true}, {"YES", true}, {"ye\n", false},
               {"no\n", false}, {"\n", false},     {"", false}};
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    EXPECT_EQ(confirm(in, out, "Delete it?"), c.yes) << c.input;
    EXPECT_EQ(out.str(), "Delete it? [y/N] ");
  }
  std::istringstream huge(std::string(70000, 'y') + "\n");
  std::ostringstream out;
  EXPECT_FALSE(confirm(huge, out, "Delete it?"));
}

TEST(Confirm, DestructiveQuestionNeedsAConsoleUnlessSkipped) {
  auto saved = stdinIsTerminal;
  auto cmd = cli::Command::make({.use = "kill"});
  std::istringstream in("n\n");
  std::ostringstream out;
  cmd->setIn(in);
  cmd->setOut(out);

  stdinIsTerminal = [] { return false; };
  EXPECT_TRUE(confirmDestructive(*cmd, true, "kill", "Kill it?"));
  try {
    confirmDestructive(*cmd, false, "kill", "Kill it?");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "kill needs confirmation and there is no terminal to ask on; run again with --yes");
  }
  EXPECT_EQ(out.str(), "") << "nothing is asked without a console";

  stdinIsTerminal = [] { return true; };
  EXPECT_FALSE(confirmDestructive(*cmd, false, "kill", "Kill it?"));
  EXPECT_EQ(out.str(), "Kill it? [y/N] Aborted.\n");
  stdinIsTerminal = saved;
}

}  // namespace
}  // namespace vorn::cmd
