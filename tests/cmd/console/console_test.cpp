#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_process.h"
#include "support/remote_app.h"

namespace vorn::cmd {
namespace {

class ConsoleCmd : public RemoteApp {};

TEST_F(ConsoleCmd, NeedsATerminalOnStandardInputBeforeAnyRequest) {
  auto result = run({"console", "web"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: console needs a terminal on stdin; use \"vornctl exec\" to run a command without one\n");
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(ConsoleCmd, RunsTheShellInTheLocalTerminalAndPutsTheTerminalBack) {
  serveSessions();
  // A shell in a terminal of its own runs the console, without TERM, and
  // compares the terminal's mode before and after.
  std::string script =
      "before=$(stty -g); \"$0\" console web --project shop; status=$?; "
      "if [ \"$(stty -g)\" = \"$before\" ]; then echo \"RESTORED $status\"; else echo \"CHANGED $status\"; fi; "
      "exit $status";
  std::vector<std::string> args = cleanEnvironment();
  args.insert(args.end(), {"/bin/sh", "-c", script, VORNCTL_BINARY});
  testing::PtyProcess console("/usr/bin/env", args, 80, 24);
  console.type("echo T=$TERM-$((40+2)); stty size\r");
  EXPECT_TRUE(console.waitFor("T=xterm-42")) << console.output();
  EXPECT_TRUE(console.waitFor("24 80")) << console.output();
  console.type("exit 7\r");
  EXPECT_EQ(console.wait(), 7);
  EXPECT_NE(console.output().find("RESTORED 7"), std::string::npos) << console.output();
}

// The interrupt key at the question ends the command with the stop, as it
// does anywhere else.
TEST_F(ConsoleCmd, AnInterruptAtTheReplicaQuestionEndsTheCommand) {
  fake_.on("POST", kSessionsPath).reply(409, R"({"error": "several replicas run", "replicas": ["r1", "r2"]})");
  auto console = startInTerminal({"console", "web"});
  ASSERT_TRUE(console.waitFor("Which one? [1-2] ")) << console.output();
  console.type("\x03");
  EXPECT_EQ(console.wait(), 1) << console.output();
  EXPECT_THAT(console.output(), ::testing::EndsWith("\r\nError: context canceled\r\n"));
  EXPECT_EQ(fake_.requests("POST", kSessionsPath).size(), 1u);
}

}  // namespace
}  // namespace vorn::cmd
