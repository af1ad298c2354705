/*
 * Runs the jobs subcommands through a command-line runner against a fake platform and compares
 * what they print with the replies it was told to give. The fixture serves the projects
 * beforehand, so a test adds only the deployment routes its command calls. Replies chained on one
 * route are used up in order, which lets a test run the same command twice and see success first,
 * then failure. The refusal test does without the fixture, since there no request may go out at
 * all.
 */
#include <gtest/gtest.h>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

class JobsCommands : public testing::SignedInCommandTest {
 protected:
  JobsCommands() { serveProjects(); }
};

// The February entry of shop-cleanup wins over the January one, so the schedule shown is "0 3 * *
// *". The deployment "shop" has no job labels and is left out. An empty timezone reads as UTC, a
// missing timeout leaves its column blank, and blog-backup comes first although the reply lists it
// later.
TEST_F(JobsCommands, ListShowsTheNewestJobOfEachName) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, R"([
    {"app_name": "shop-cleanup", "status": "stopped", "created_at": "2026-01-01T00:00:00Z",
     "labels": {"vorn-job-for": "shop", "vorn-job-schedule": "0 4 * * *"}},
    {"app_name": "shop-cleanup", "status": "running", "created_at": "2026-02-01T00:00:00Z",
     "labels": {"vorn-job-for": "shop", "vorn-job-schedule": "0 3 * * *", "vorn-job-timezone": "Europe/Berlin"}},
    {"app_name": "blog-backup", "status": "running",
     "labels": {"vorn-job-for": "blog", "vorn-job-schedule": "@daily", "vorn-job-timeout": "30m",
                "vorn-job-timezone": ""}},
    {"app_name": "shop", "status": "running"}
  ])");
  auto r = cli_.run({"jobs", "list", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "JOB           SCHEDULE   TIMEZONE       TIMEOUT  STATUS\n"
            "blog-backup   @daily     UTC            30m      running\n"
            "shop-cleanup  0 3 * * *  Europe/Berlin           running\n");

  // The same runner is signed in to a second platform, which needs the projects served again. Its
  // only deployment is no job, so the hint replaces the table.
  FakePlatform empty;
  serveProjects(empty);
  empty.on("GET", kProjectPath + "/deployments").reply(200, R"([{"app_name": "shop"}])");
  signIn(cli_, empty);
  auto none = cli_.run({"jobs", "list", "--project", "shop"});
  EXPECT_EQ(none.out, "No scheduled jobs. Add a [[jobs]] entry to vorn.toml and deploy.\n");
}

TEST_F(JobsCommands, RunStartsARunAndTellsHowToFollowIt) {
  // The first run gets 202, the second 404 with a message that must reach the user.
  fake_.on("POST", kProjectPath + "/deployments/shop-cleanup/run").reply(202).reply(404, R"({"error": "no such job"})");
  auto r = cli_.run({"jobs", "run", "shop-cleanup", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Run of shop-cleanup started. Follow it with: vornctl logs shop-cleanup --project shop --since 5m\n");
  auto missing = cli_.run({"jobs", "run", "shop-cleanup", "--project", "shop"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: run job: no such job\n");
}

TEST(Jobs, AJobThatCannotGoIntoAPathIsRefusedBeforeAnyRequest) {
  FakePlatform fake;
  testing::CliRunner cli;
  testing::SignedInCommandTest::signIn(cli, fake);
  for (const char* verb : {"run", "runs"}) {
    auto r = cli.run({"jobs", verb, "clean\x1b[2J", "--project", "shop"});
    // The escape byte comes back spelled out as the four characters \x1b, so the message does not
    // itself send a control sequence to the terminal.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: refused to put \"clean\\x1b[2J\" into a request path: it holds control characters; check the "
              "name or id\n")
        << verb;
  }
  // Not even the project may be looked up before the name is checked.
  EXPECT_TRUE(fake.requests().empty());
}

// Times are shown in UTC: r2 started at 03:00 with offset +01:00, which gives 02:00. Its 3600
// seconds become 1h0m0s, and the 90 of r1 become 1m30s. r3 has no end and no exit code, so it
// reads "running" and "-".
TEST_F(JobsCommands, RunsShowsStartDurationAndExitCode) {
  fake_.on("GET", kProjectPath + "/deployments/shop-cleanup/runs").reply(200, R"({"runs": [
    {"run": "r3", "started": "2026-03-01T03:00:05Z"},
    {"run": "r2", "started": "2026-02-28T03:00:00+01:00", "ended": "2026-02-28T04:00:00+01:00", "seconds": 3600,
     "exit_code": 0},
    {"run": "r1", "started": "2026-02-27T03:00:00Z", "seconds": 90, "exit_code": 137}
  ]})");
  auto r = cli_.run({"jobs", "runs", "shop-cleanup", "--project", "shop", "--limit", "500"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fake_.lastRequest("GET", kProjectPath + "/deployments/shop-cleanup/runs").query, "limit=500");
  EXPECT_EQ(r.out,
            "STARTED              DURATION  EXIT\n"
            "2026-03-01 03:00:05  running   -\n"
            "2026-02-28 02:00:00  1h0m0s    0\n"
            "2026-02-27 03:00:00  1m30s     137\n");

  // Without --limit the command asks for 20 runs; the 500 above was passed on unchanged.
  cli_.run({"jobs", "runs", "shop-cleanup", "--project", "shop"});
  EXPECT_EQ(fake_.lastRequest("GET", kProjectPath + "/deployments/shop-cleanup/runs").query, "limit=20");
}

TEST_F(JobsCommands, RunsWithoutAnyRunSaysSo) {
  fake_.on("GET", kProjectPath + "/deployments/shop-cleanup/runs")
      .reply(200, R"({"runs": []})")
      .reply(500, R"({"error": "boom"})");
  EXPECT_EQ(cli_.run({"jobs", "runs", "shop-cleanup", "--project", "shop"}).out, "No runs yet.\n");
  EXPECT_EQ(cli_.run({"jobs", "runs", "shop-cleanup", "--project", "shop"}).err, "Error: list runs: boom\n");
}

}  // namespace
}  // namespace vorn::cmd
