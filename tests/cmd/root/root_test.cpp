/*
 * Runs vornctl through CliRunner and compares exit status, standard output and standard error for
 * behaviour shared by many commands: version and help, bad command lines, the place of the
 * workspace step, completion, output that cannot be written, closed streams and the escaping of
 * typed text. Where a command talks to the platform, a FakePlatform answers at the address given
 * in VORN_API_URL, with the token in VORN_TOKEN. The larger tests are tables whose rows each get a
 * fresh runner and, where needed, a fresh platform, so no row sees the requests of another.
 */
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;

TEST(Root, VersionInEveryForm) {
  CliRunner cli;
  for (const auto& args : std::vector<std::vector<std::string>>{{"version"}, {"--version"}, {"-v"}}) {
    auto result = cli.run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "vornctl v1.29.1\n") << args[0];
    EXPECT_EQ(result.err, "");
  }
}

TEST(Root, WithoutConsolePrintsHelpAndReadsNoSignIn) {
  CliRunner cli;
  // A broken token file makes any attempt to read the sign-in likely to show: status 0 and an
  // empty standard error mean that plain help left it alone.
  cli.home().write(".config/vornctl/token.json", "not a token");
  auto result = cli.run({});
  EXPECT_EQ(result.status, 0);
  // With the position 0, rfind can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(result.out.rfind("vornctl — CLI for the vorn PaaS\n\nUsage:\n  vornctl [flags]\n  vornctl [command]\n", 0), 0u)
      << result.out;
  EXPECT_NE(result.out.find("      --workspace string   Workspace to use for this command"), std::string::npos);
  EXPECT_EQ(result.err, "");
}

TEST(Root, BadCommandLinesPrintErrorAndExitOne) {
  CliRunner cli;
  // The last row pairs an unknown workspace with version, a command that has no use for one: the
  // workspace step runs first and its error ends the run.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"bogus"}, "Error: unknown command \"bogus\" for \"vornctl\"\n"},
      {{"--bogus"}, "Error: unknown flag: --bogus\n"},
      {{"version", "extra"}, "Error: unknown command \"extra\" for \"vornctl version\"\n"},
      {{"workspace", "create"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"--workspace", "nope", "version"}, "Error: workspace \"nope\" does not exist (vornctl workspace list)\n"},
  };
  for (const auto& c : cases) {
    auto result = cli.run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST(Root, HelpAndVersionFlagsComeBeforeTheWorkspaceStep) {
  CliRunner cli;
  // A workspace that does not exist makes the workspace step fail, so each run that exits with 0
  // shows that it never got to that step. The flags --version and --help are answered earlier,
  // while help typed as a command goes through the step and exits with 1.
  cli.env("VORN_WORKSPACE", "nope");
  EXPECT_EQ(cli.run({"--version"}).status, 0);
  auto help = cli.run({"workspace", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("A workspace is a named context"), std::string::npos);
  auto helpCommand = cli.run({"help", "workspace"});
  EXPECT_EQ(helpCommand.status, 1) << "the help command passes the workspace step";
}

TEST(Root, HelpAndCompletionNeedNoSignIn) {
  CliRunner cli;
  auto help = cli.run({"help", "workspace", "create"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Create a workspace (then: vornctl workspace use NAME && vornctl login)\n\nUsage:\n"
                           "  vornctl workspace create NAME [flags]\n",
                           0),
            0u)
      << help.out;

  auto bash = cli.run({"completion", "bash"});
  EXPECT_EQ(bash.status, 0);
  // The generated script asks the program for candidates through this hidden command, so its name
  // has to appear in the text.
  EXPECT_NE(bash.out.find("__completeNoDesc"), std::string::npos) << bash.out;

  auto candidates = cli.run({"__complete", "work"});
  EXPECT_EQ(candidates.status, 0);
  // A candidate is its name, a tab and its description; the closing line with a colon and a number
  // is meant for the shell script and is no candidate.
  EXPECT_EQ(candidates.out, "workspace\tSwitch between logins, servers and default projects\n:4\n");
}

TEST(Root, OutputThatCannotBeWrittenIsTheCommandsError) {
  const std::string app = "/api/v1/projects/p1/deployments/web";
  // The rows cover different ways of printing: filled and empty lists, plain version text, help,
  // and a revision list that holds 1 of a total of 3. Each has to report the failed write, so a
  // new way of printing deserves a row here.
  struct Case {
    std::vector<std::string> args;
    std::string path;
    std::string reply;
  } cases[] = {
      {{"deployments", "list", "--project", "shop"}, "/api/v1/projects/p1/deployments",
       R"([{"app_name": "web", "status": "running"}])"},
      {{"deployments", "list", "--project", "shop"}, "/api/v1/projects/p1/deployments", "[]"},
      {{"deployments", "alerts", "list", "web", "--project", "shop"}, app + "/alerts",
       R"({"alerts": [{"id": "a1", "metric": "cpu_percent", "threshold": 80}]})"},
      {{"notifications", "list"}, "/api/v1/orgs/me/channels", R"({"channels": [{"name": "ops", "kind": "slack"}]})"},
      {{"version"}, "", ""},
      {{"deployments", "--help"}, "", ""},
      {{"deployments", "events", "web", "--project", "shop"}, app + "/events",
       R"({"total": 1, "events": [{"action": "start"}]})"},
      {{"deployments", "events", "web", "--project", "shop"}, app + "/events", R"({"total": 0, "events": []})"},
      {{"deployments", "metrics", "web", "--project", "shop"}, app + "/metrics", R"({"range": "1h"})"},
      {{"deployments", "revisions", "web", "--project", "shop"}, app + "/revisions",
       R"({"total": 1, "revisions": [{"id": "r1"}]})"},
      {{"deployments", "revisions", "web", "--project", "shop"}, app + "/revisions",
       R"({"total": 3, "revisions": [{"id": "r1"}]})"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    // Optional, because version, the help and the notification list look up no project.
    fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
    // An empty path marks a row that needs no reply beyond the project list.
    if (!c.path.empty()) fake.on("GET", c.path).reply(200, c.reply);
    CliRunner cli;
    // Opening /dev/full succeeds and only writing to it fails, with "no space left on device". A
    // command that ignored the result of its writes would exit with 0 here.
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t").outputTo("/dev/full");
    auto result = cli.run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[1] << " " << c.reply;
    EXPECT_EQ(result.err, "Error: write output: no space left on device\n") << c.args[1] << " " << c.reply;
  }
}

// A standard stream closed at the start stays the program's own: the log
// file opened next must not take its number and receive what is meant for
// the stream.
TEST(Root, StandardStreamsClosedAtTheStartAreNotTakenOver) {
  // A closed standard output is not treated like a full device: version still exits with 0.
  struct Case {
    std::string redirection;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"1>&-", {"version"}, 0},
      {"2>&-", {"bogus"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    CliRunner cli;
    std::string log = cli.home().file("vornctl.log");
    cli.env("LOG_FILE", log).redirect(c.redirection);
    auto result = cli.run(c.args);
    EXPECT_EQ(result.status, c.status);
    // A newly opened file gets the lowest free descriptor. With 1 closed, the log could become
    // descriptor 1 and receive the version text, and with 2 closed the error message; an empty log
    // rules out both.
    EXPECT_EQ(cli.home().read("vornctl.log"), "");
  }
}

// A value typed on the command line is shown as escapes wherever it is
// printed, as a value from the platform is.
TEST(Root, TypedValuesAreShownThroughTheDisplayHelper) {
  struct Case {
    std::vector<std::string> args;
    // Empty when the run ends at the project lookup, so that no further route is set up.
    std::string method;
    std::string path;
    std::string out;
    std::string err;
  } cases[] = {
      {{"deployments", "list", "--project", "a\x1b[31mred"}, "", "", "",
       "Error: project \"a\\x1b[31mred\" not found — create it first with: vornctl projects create "
       "a\\x1b[31mred\n"},
      {{"deployments", "delete", "we\u200bb", "--project", "shop"}, "DELETE",
       "/api/v1/projects/p1/deployments/we%E2%80%8Bb", "Deployment we\\u200bb deleted.\n", ""},
      {{"teams", "create", "a\u2028b"}, "POST", "/api/v1/teams",
       "Team a\\u2028b created. Add people with: vornctl teams add a\\u2028b <email>\n", ""},
      {{"agents", "budget", "rm", "bo\u00adt"}, "DELETE", "/api/v1/agent-budgets/bo%C2%ADt",
       "Agent bo\\u00adt has no budget any more.\n", ""},
      {{"members", "remove", "\ufeffid"}, "DELETE", "/api/v1/members/%EF%BB%BFid", "Member \\ufeffid removed.\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    FakePlatform fake;
    fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
    if (c.method == "POST") fake.on(c.method, c.path).reply(201, R"({"id": "t1"})");
    if (c.method == "DELETE") fake.on(c.method, c.path).reply(204);
    CliRunner cli;
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    auto result = cli.run(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace vorn::cmd
