#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.h"
#include "support/eventually.h"
#include "support/pty_process.h"
#include "support/remote_app.h"
#include "support/temp_dir.h"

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
// does anywhere else; the end of input (Ctrl-D) is no choice, said on a line
// of its own.
TEST_F(ConsoleCmd, AnInterruptOrTheEndOfInputAtTheReplicaQuestionEndsTheCommand) {
  fake_.on("POST", kSessionsPath).reply(409, R"({"error": "several replicas run", "replicas": ["r1", "r2"]})");
  struct Case {
    const char* keys;
    const char* ending;
  } cases[] = {
      {"\x03", "\r\nError: context canceled\r\n"},
      {"\x04", "Which one? [1-2] \r\nError: no replica chosen\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    auto console = startInTerminal({"console", "web"});
    ASSERT_TRUE(console.waitFor("Which one? [1-2] ")) << console.output();
    console.type(c.keys);
    EXPECT_EQ(console.wait(), 1) << console.output();
    EXPECT_THAT(console.output(), ::testing::EndsWith(c.ending));
  }
  EXPECT_EQ(fake_.requests("POST", kSessionsPath).size(), 2u);
}

// Closing the window at the question is a stop as well, never an end by the
// hang-up signal.
TEST_F(ConsoleCmd, AHangUpAtTheReplicaQuestionEndsTheCommand) {
  fake_.on("POST", kSessionsPath).reply(409, R"({"error": "several replicas run", "replicas": ["r1", "r2"]})");
  testing::TempDir dir;
  // The question and the error go to standard error: to a file, which
  // outlives the terminal.
  const std::string err = dir.file("err");
  std::vector<std::string> args = {"-c", "exec \"$@\" 2>\"$0\"", err, "/usr/bin/env"};
  for (const std::string& word : cleanEnvironment()) args.push_back(word);
  args.insert(args.end(), {VORNCTL_BINARY, "console", "web", "--project", "shop"});
  testing::PtyProcess console("/bin/sh", args, 80, 24);
  ASSERT_TRUE(testing::eventually([&] { return files::readIfExists(err, 1 << 16).value_or("").ends_with("[1-2] "); }));
  console.hangUp();
  EXPECT_EQ(console.wait(), 1) << "129 is an end by the hang-up signal";
  EXPECT_THAT(files::readIfExists(err, 1 << 16).value_or("no file"),
              ::testing::EndsWith("Which one? [1-2] \nError: context canceled\n"));
  EXPECT_EQ(fake_.requests("POST", kSessionsPath).size(), 1u);
}

}  // namespace
}  // namespace vorn::cmd
