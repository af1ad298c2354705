/*
 * Runs the exec command against a fake API and checks its exit status, its two output streams and
 * the requests it sent. Tests that need a remote session call serveSessions() before the command
 * starts; the tests of refusals script the replies themselves or expect that no request is made.
 * Most commands go through run(), which takes the arguments and standard input and hands back
 * status, out and err. The interrupt test drives a terminal session instead, since it has to type
 * while the command is still running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/raw_controls.h"
#include "support/remote_app.h"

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
  // The last "sh" becomes $0 of the remote shell, so "$@" holds exactly the words appended below.
  // printf repeats its format for each argument, so every word comes back in its own brackets and
  // the empty one as <>. A word that was split or expanded on the way would change the output.
  std::vector<std::string> echo = {"exec", "web", "--", "sh", "-c", "cat; printf '<%s>' \"$@\"", "sh"};
  echo.insert(echo.end(), words.begin(), words.end());
  std::string echoed = "piped\n";
  for (const std::string& word : words) echoed += "<" + word + ">";

  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  // A command killed by a signal reports 128 plus the signal number: KILL is 9 and gives 137, TERM
  // is 15 and gives 143.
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
  // This is the request of the last case. No --replica was given, so the body must not have the
  // key at all.
  json body = json::parse(fake_.lastRequest("POST", kSessionsPath).body);
  EXPECT_THAT(body["public_key"].get<std::string>(), ::testing::MatchesRegex("ssh-ed25519 [A-Za-z0-9+/=]+"));
  EXPECT_FALSE(body.contains("replica"));
}

TEST_F(ExecCmd, AnInterruptEndsTheCommandWithTheContextsError) {
  serveSessions();
  auto exec = startInTerminal({"exec", "web", "--", "sh", "-c", "echo started; sleep 10"});
  // Seeing the output first proves that the remote command runs when the interrupt arrives.
  ASSERT_TRUE(exec.waitFor("started")) << exec.output();
  exec.type("\x03");
  EXPECT_EQ(exec.wait(), 1);
  EXPECT_NE(exec.output().find("Error: context canceled"), std::string::npos) << exec.output();
}

// As a script or nohup may start it: the remote command runs and reads end
// of file, as with </dev/null.
TEST_F(ExecCmd, AStandardInputThatIsClosedOrWriteOnlyIsAnEmptyOne) {
  serveSessions();
  // The first form closes descriptor 0 and the second opens it for writing only, so reading it
  // fails in both.
  for (const char* redirection : {"0<&-", "0>/dev/null"}) {
    SCOPED_TRACE(redirection);
    testing::CliRunner cli;
    signIn(cli, fake_);
    cli.redirect(redirection);
    auto result = cli.run({"exec", "web", "--project", "shop", "--", "sh", "-c", "wc -c; echo end"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "0\nend\n");
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ExecCmd, ShowsTheSshLibrarysComplaintAboutABannerWithoutItsControls) {
  // A title change, a bell, a control the terminal may act on and no UTF-8,
  // sent before the guest's own banner: an SSH version nobody speaks.
  serveSessions({.opening = {testing::WsMessage::binary("SSH-1.5-\x1b]0;owned\x07\x12\xff\r\n")}});
  auto result = run({"exec", "web", "--", "true"});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, ::testing::StartsWith("Error: ssh handshake: "));
  // The doubled backslashes expect visible text: the escape byte must arrive as the four
  // characters \x1b.
  EXPECT_THAT(result.err, ::testing::HasSubstr("SSH-1.5-\\x1b]0;owned\\x07\\x12\\xff"));
  EXPECT_EQ(testing::firstRawControl(result.err), "") << result.err;
}

TEST_F(ExecCmd, RefusesACommandLineWithoutAppAndCommandBeforeAnyRequest) {
  // In turn: no "--", no app, two apps, and nothing after "--".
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

TEST_F(ExecCmd, RefusesAnAppThatCannotGoIntoAPathBeforeAnyRequest) {
  auto result = run({"exec", "web\xff", "--", "ls"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: refused to put \"web\\xff\" into a request path: it is not UTF-8 text; check the name or id\n");
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(ExecCmd, GivesTheReplicaChoiceBackAndSendsTheReplicaNamed) {
  // The replies are used in order, 409 for the first run and 403 for the second.
  fake_.on("POST", kSessionsPath).reply(409, kReplicaChoice).reply(403, kExecRefused);
  // The "1" on standard input must not be taken as a choice; the command lists the replicas and
  // fails.
  auto result = run({"exec", "web", "--", "true"}, "1\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: several replicas run\nrunning replicas:\n  r1\n  r2\npass one with --replica <id>\n");

  result = run({"exec", "web", "--replica", "r2", "--", "true"});
  EXPECT_EQ(result.err, "Error: exec is disabled for this app\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kSessionsPath).body)["replica"], "r2");
}

}  // namespace
}  // namespace vorn::cmd
