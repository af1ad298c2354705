/*
 * Runs exec, console and deployments console-access and checks what the user sees as well as what
 * the platform was sent. Commands that do reach a session run real shell commands, so statuses,
 * streams and terminal behaviour are observed and not simulated. Refusals of a wrong call are
 * paired with an empty request list, which shows that the check comes before any traffic. Tests
 * that need a terminal start the program inside one, where both streams arrive as a single output.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "remote_app.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kReplicaChoice = R"({"error": "several replicas run", "replicas": ["r1", "r2"]})";
constexpr const char* kExecRefused = R"({"error": "exec is disabled for this app"})";

class ExecCmd : public RemoteApp {};

TEST_F(ExecCmd, EndsWithTheRemoteStatusAndKeepsTheStreamsApart) {
  serveSessions();
  // Words that a shell would otherwise take apart, and standard input.
  std::vector<std::string> words = {"it's", "two words", "$HOME", "a;b", "", "line\nbreak", "\"q\"", "*"};
  // The "sh" after the script becomes $0, so the words start at $1 and "$@" yields exactly those
  // eight. Were it left out, the first word would be swallowed.
  std::vector<std::string> echo = {"exec", "web", "--", "sh", "-c", "cat; printf '<%s>' \"$@\"", "sh"};
  echo.insert(echo.end(), words.begin(), words.end());
  // cat copies standard input first, then printf repeats its format once for each word: it's
  // becomes <it's> and the empty word becomes <>. A word split or expanded on the way would change
  // the brackets.
  std::string echoed = "piped\n";
  for (const std::string& word : words) echoed += "<" + word + ">";

  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  // A command ended by a signal reports 128 plus the signal's number: KILL is 9 and gives 137,
  // TERM is 15 and gives 143.
  const Case cases[] = {
      {echo, "piped\n", 0, echoed, ""},
      {{"exec", "web", "--", "sh", "-c", "echo out; echo err >&2; exit 3"}, "", 3, "out\n", "err\n"},
      {{"exec", "web", "--", "sh", "-c", "kill -KILL $$"}, "", 137, "", ""},
      {{"exec", "web", "--", "sh", "-c", "kill -TERM $$"}, "", 143, "", ""},
  };
  for (const Case& c : cases) {
    auto result = run(c.args, c.input);
    EXPECT_EQ(result.status, c.status) << c.args.back() << "\n" << result.err;
    EXPECT_EQ(result.out, c.out) << c.args.back();
    EXPECT_EQ(result.err, c.err) << c.args.back();
  }
  json body = json::parse(fake_.lastRequest("POST", kSessionsPath).body);
  EXPECT_THAT(body["public_key"].get<std::string>(), ::testing::MatchesRegex("ssh-ed25519 [A-Za-z0-9+/=]+"));
  // No --replica was given, so the key is left out altogether, not sent empty.
  EXPECT_FALSE(body.contains("replica"));
}

TEST_F(ExecCmd, AnInterruptEndsTheCommandWithTheContextsError) {
  serveSessions();
  auto exec = startInTerminal({"exec", "web", "--", "sh", "-c", "echo started; sleep 10"});
  // Waits until the remote command is running; an interrupt typed earlier would test the
  // connecting phase instead.
  ASSERT_TRUE(exec.waitFor("started")) << exec.output();
  // The Ctrl-C character, as a keyboard sends it. The exit status is then 1, the one for a vornctl
  // error, not 128 plus a signal number.
  exec.type("\x03");
  EXPECT_EQ(exec.wait(), 1);
  EXPECT_NE(exec.output().find("Error: context canceled"), std::string::npos) << exec.output();
}

TEST_F(ExecCmd, RefusesACommandLineWithoutAppAndCommandBeforeAnyRequest) {
  // In order: no "--", no app before it, two words before it, and no command after it.
  const std::vector<std::string> lines[] = {
      {"exec", "web", "ls"},
      {"exec", "--", "ls"},
      {"exec", "web", "api", "--", "ls"},
      {"exec", "web", "--"},
  };
  for (const auto& line : lines) {
    auto result = run(line);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: usage: vornctl exec <app> --project <project> -- <command> [args...]\n");
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(ExecCmd, GivesTheReplicaChoiceBackAndSendsTheReplicaNamed) {
  fake_.on("POST", kSessionsPath).reply(409, kReplicaChoice).reply(403, kExecRefused);
  // Standard input offers an answer, but the run still fails and lists the replicas: it does not
  // prompt for a choice.
  auto result = run({"exec", "web", "--", "true"}, "1\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: several replicas run\nrunning replicas:\n  r1\n  r2\npass one with --replica <id>\n");

  result = run({"exec", "web", "--replica", "r2", "--", "true"});
  EXPECT_EQ(result.err, "Error: exec is disabled for this app\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kSessionsPath).body)["replica"], "r2");
}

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
  // The terminal echoes typed text, so the sum is left for the shell to work out: only its real
  // output can contain 42. stty size prints rows before columns, hence "24 80" for a terminal made
  // 80 wide and 24 high.
  console.type("echo T=$TERM-$((40+2)); stty size\r");
  EXPECT_TRUE(console.waitFor("T=xterm-42")) << console.output();
  EXPECT_TRUE(console.waitFor("24 80")) << console.output();
  console.type("exit 7\r");
  EXPECT_EQ(console.wait(), 7);
  EXPECT_NE(console.output().find("RESTORED 7"), std::string::npos) << console.output();
}

class ConsoleAccessCmd : public RemoteApp {};

TEST_F(ConsoleAccessCmd, TurnsAccessOnOrOffAndRefusesOtherWords) {
  auto& route = fake_.on("PATCH", "/api/v1/projects/p1/deployments/web/exec").reply(204);
  for (const char* word : {"on", "off"}) {
    auto result = run({"deployments", "console-access", "web", word});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, fmt::format("Console access for web is {}.\n", word));
    EXPECT_EQ(json::parse(fake_.lastRequest("PATCH", "/api/v1/projects/p1/deployments/web/exec").body),
              json({{"enabled", std::string(word) == "on"}}));
  }
  auto refused = run({"deployments", "console-access", "web", "ON"});
  EXPECT_EQ(refused.err, "Error: say on or off, not \"ON\"\n");
  // Still two, from "on" and "off": the refused "ON" was never sent, so the words are
  // case-sensitive.
  EXPECT_EQ(route.hits(), 2);

  route.reply(403, R"({"error": "editor role needed"})");
  EXPECT_EQ(run({"deployments", "console-access", "web", "on"}).err, "Error: console access: editor role needed\n");

  EXPECT_EQ(cli_.run({"__completeNoDesc", "deployments", "console-access", "web", ""}).out, "on\noff\n:4\n");
}

}  // namespace
}  // namespace vorn::cmd
