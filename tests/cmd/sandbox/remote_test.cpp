#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/remote_app.h"

// The sandbox is the test app "web": its exec sessions reach the test sshd,
// whose sessions keep tmux's server in a folder of their own.
namespace vorn::cmd {
namespace {

class SandboxRemoteCmd : public RemoteApp {};

TEST_F(SandboxRemoteCmd, ConsoleAttachesToTheTmuxSessionMainOrWithRawToTheShell) {
  const testing::Guest& guest = serveSessions();
  struct Case {
    std::vector<std::string> words;
    std::string ready;  // on the screen before the shell takes keys, if anything
    std::string seen;   // what the probe prints in the remote shell
  } cases[] = {
      {{"sandbox", "console", "web"}, "[main]", "IN=main-42"},
      {{"sandbox", "console", "web", "--raw"}, "", "IN=none-42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seen);
    auto console = startInTerminal(c.words);
    if (!c.ready.empty()) {
      ASSERT_TRUE(console.waitFor(c.ready)) << console.output();
    }
    console.type("echo IN=$(test -n \"$TMUX\" && tmux display -p '#S' || echo none)-$((40+2))\r");
    EXPECT_TRUE(console.waitFor(c.seen)) << console.output();
    console.type("exit\r");
    EXPECT_EQ(console.wait(), 0) << console.output();
  }
  std::string server = guest.sshd().tmuxDir() + "/tmux-" + std::to_string(::geteuid());
  EXPECT_TRUE(std::filesystem::is_directory(server)) << "tmux ran with the sshd's TMUX_TMPDIR";
}

TEST_F(SandboxRemoteCmd, ExecRunsTheWordsAfterTheSeparator) {
  serveSessions();
  auto r = run({"sandbox", "exec", "web", "--", "sh", "-c", "cat; echo \"$1\"; echo err >&2; exit 3", "sh", "a b"},
               "piped\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out, "piped\na b\n");
  EXPECT_EQ(r.err, "err\n");
}

TEST_F(SandboxRemoteCmd, ExecRefusesACommandLineWithoutNameAndCommand) {
  const std::vector<std::string> lines[] = {
      {"sandbox", "exec", "web", "ls"},
      {"sandbox", "exec", "--", "ls"},
      {"sandbox", "exec", "web", "dev", "--", "ls"},
      {"sandbox", "exec", "web", "--"},
  };
  for (const auto& line : lines) {
    auto r = run(line);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: usage: vornctl sandbox exec <name> --project <project> -- <command> [args...]\n");
  }
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
