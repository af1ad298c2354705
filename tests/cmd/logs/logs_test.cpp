/*
 * Checks how "logs" fails before or instead of showing any log: flags that contradict each other,
 * an app name unfit for a path, a refused stream and an unknown project. Besides the exact error
 * text, the tests compare the requests the fake platform received, which shows how far the command
 * got before it gave up.
 */
#include <gtest/gtest.h>

#include "cmd/logs/logs_app.h"

namespace vorn::cmd {
namespace {

class LogsCmd : public LogsApp {};

// Where several flags are wrong, the expected error fixes the order of the checks: a bad --grep is
// told before a negative --tail, and a negative --tail before the conflict of --until with
// --follow.
TEST_F(LogsCmd, RefusesFlagsThatCannotWorkBeforeSendingAnything) {
  const std::string badGrep = "Error: --grep \"(abc\" is not a valid regular expression: missing ): (abc\n";
  struct Case {
    std::vector<std::string> flags;
    std::string err;
    std::vector<std::string> targets;
  } cases[] = {
      {{"--tail", "-1"}, "Error: --tail cannot be negative\n", {}},
      {{"--tail", "5", "-f"},
       "Error: --tail shows the end of what has been logged and cannot be combined with --follow\n",
       {}},
      {{"--grep", "(abc"}, badGrep, {}},
      {{"--grep", "(abc", "--since", "1h"}, badGrep, {}},
      {{"--grep", "(abc", "--tail", "-1"}, badGrep, {}},
      {{"--grep", "a(?=b)"},
       "Error: --grep \"a(?=b)\" is not a valid regular expression: invalid perl operator: (?=\n",
       {}},
      // The reason quotes the pattern, and is shown as the pattern is.
      {{"--grep", "a[\x1b\u009b"},
       "Error: --grep \"a[\\x1b\\u009b\" is not a valid regular expression: missing ]: [\\x1b\\u009b\n",
       {}},
      {{"--until", "1d", "--tail", "-2", "--follow"}, "Error: --tail cannot be negative\n", {}},
      // The history conflict is found after the project look-up.
      {{"--since", "1h", "-f"},
       "Error: --since/--until read the history and cannot be combined with --follow\n",
       {"/api/v1/projects"}},
      {{"--until", "1d", "--follow"},
       "Error: --since/--until read the history and cannot be combined with --follow\n",
       {"/api/v1/projects"}},
  };
  // The case's name is built from its first two flags, so each case needs at least two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags[0] + " " + c.flags[1]);
    // Each case has a platform of its own, so that the requests compared below are not mixed with
    // those of earlier cases. The project route is optional because most cases must end without
    // asking for it.
    testing::FakePlatform fake;
    fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
    testing::CliRunner cli;
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    auto r = cli.run(logsArgs(c.flags));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> sent;
    for (const auto& request : fake.requests()) sent.push_back(request.target);
    EXPECT_EQ(sent, c.targets);
  }
}

TEST_F(LogsCmd, AnAppThatCannotGoIntoAPathIsRefusedBeforeAnyRequest) {
  // The three sets of flags take the plain stream, the history and the followed stream.
  for (const std::vector<std::string>& flags : {std::vector<std::string>{}, {"--since", "1h"}, {"-f"}}) {
    std::vector<std::string> args = {"logs", "web\u202e", "--project", "shop"};
    args.insert(args.end(), flags.begin(), flags.end());
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: refused to put \"web\\u202e\" into a request path: it holds direction controls, which make it "
              "look like another; check the name or id\n");
  }
  // Checked once for all three runs: not even the project look-up was sent.
  EXPECT_EQ(targets(), std::vector<std::string>{});
}

TEST_F(LogsCmd, ARefusedStreamOrUnknownProjectSaysWhich) {
  fake_.on("GET", kLogsPath).reply(404, "no such deployment", "text/plain");
  auto r = run({});
  EXPECT_EQ(r.status, 1);
  // Only the status is shown; the plain-text body of the reply is not.
  EXPECT_EQ(r.err, "Error: logs: logs: status 404\n");

  // Project names are matched by case: the platform lists "shop", so "Shop" is unknown.
  r = cli_.run({"logs", "web", "--project", "Shop"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: project \"Shop\" not found — create it first with: vornctl projects create Shop\n");
}

}  // namespace
}  // namespace vorn::cmd
