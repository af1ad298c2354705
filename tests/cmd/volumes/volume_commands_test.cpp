/*
 * Exercises listing, creating, destroying and resizing volumes through the command line against a
 * fake platform. Apart from create, the commands start from the volume list, which gives them the
 * id, size and attachment of the named volume. The tests pin down which checks the command makes
 * itself, which it leaves to the platform, and in what order. They also count requests, to show
 * that a refused or declined command changes nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

// "data" is free, "db" is held by a deployment.
constexpr const char* kTwoVolumes = R"([
    {"id": "v1", "name": "data", "size_gb": 10, "status": "detached", "attached_deployment_id": null,
     "created_at": "2026-01-02T03:04:05Z"},
    {"id": "v2", "name": "db", "size_gb": 5, "status": "attached", "attached_deployment_id": "dep-123456789",
     "created_at": "2025-12-31T23:00:00+01:00"}])";

class VolumesCmd : public testing::SignedInCommandTest {
 protected:
  // Only the project lookup is shared. Each test sets up the volume list itself, because the
  // replies differ.
  VolumesCmd() { serveProjects().optional(); }

  // Adds the project to every call, so a test of another project has to call cli_ directly.
  testing::CliResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "volumes");
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args, input);
  }
};

TEST_F(VolumesCmd, ListShowsThePlatformsOrderOrHowToCreateOne) {
  // Three replies for three runs in turn; a body of null counts as no volumes.
  fake_.on("GET", kVolumesPath)
      .reply(200, kTwoVolumes)
      .reply(200, "null")
      .reply(500, R"({"error": "storage offline"})");
  auto listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // "db" is the older volume but stays second, and its time keeps the +01:00 offset: the rows are
  // neither sorted nor converted.
  EXPECT_EQ(listed.out,
            "NAME  SIZE   STATUS    ATTACHED TO    CREATED\n"
            "data  10 GB  detached  -              2026-01-02T03:04:05Z\n"
            "db    5 GB   attached  dep-123456789  2025-12-31T23:00:00+01:00\n");

  auto empty = run({"list"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "No volumes. Create one with: vornctl volumes create <name> --size <gb> --project shop\n");

  auto failed = run({"list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list volumes: storage offline\n");
}

// Create sends even a size of 0 and shows the platform's refusal, whereas resize turns down sizes
// of 0 and below by itself.
TEST_F(VolumesCmd, CreateLeavesTheSizeToThePlatform) {
  fake_.on("POST", kVolumesPath)
      .reply(201, R"({"id": "v9", "name": "data", "size_gb": 20})")
      .reply(400, R"({"error": "size_gb must be between 1 and 500"})");
  auto created = run({"create", "data", "--size", "20"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "Volume \"data\" created (20 GB) — ID: v9\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kVolumesPath).body),
            json::parse(R"({"name": "data", "size_gb": 20})"));

  auto refused = run({"create", "data", "--size", "0"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: create volume: size_gb must be between 1 and 500\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kVolumesPath).body),
            json::parse(R"({"name": "data", "size_gb": 0})"));
}

TEST_F(VolumesCmd, DestroyRefusesAnAttachedVolumeBeforeAsking) {
  fake_.on("GET", kVolumesPath).reply(200, kTwoVolumes);
  // Runs once without and once with --force, as forcing skips the question but not the attachment
  // check.
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--force"}}) {
    std::vector<std::string> args = {"destroy", "db"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The "y" is there so that a question asked by mistake would be agreed to. The empty output
    // shows that none was asked.
    auto r = run(args, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: volume \"db\" is attached to a deployment — stop the deployment first\n");
  }
  EXPECT_TRUE(fake_.requests("DELETE", kVolumesPath + "/v2").empty());
}

TEST_F(VolumesCmd, DestroyAsksUnlessForced) {
  fake_.on("GET", kVolumesPath).reply(200, kTwoVolumes);
  auto& deleted = fake_.on("DELETE", kVolumesPath + "/v1").reply(204);
  const std::string question = "Are you sure you want to permanently destroy volume \"data\" (10 GB)? [y/N] ";
  // An answer is trimmed and compared without regard to case, and only "y" or "yes" as a whole
  // agrees. "yes please", an empty line and the end of input all decline.
  struct Case {
    std::vector<std::string> flags;
    std::string input;
    bool destroys;
  } cases[] = {
      {{"--force"}, "", true},  {{}, "y\n", true},  {{}, "  Y \n", true}, {{}, "yes\n", true},
      {{}, "\tYES\n", true},    {{}, "n\n", false}, {{}, "\n", false},    {{}, "", false},
      {{}, "yes please\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    std::vector<std::string> args = {"destroy", "data"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    // Hits add up over the cases, so the count before the run is subtracted below.
    int before = deleted.hits();
    auto r = run(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string asked = c.flags.empty() ? question : "";
    EXPECT_EQ(r.out, asked + (c.destroys ? "Volume \"data\" destroyed.\n" : "Aborted.\n"));
    EXPECT_EQ(deleted.hits() - before, c.destroys ? 1 : 0);
  }
}

// A standard input that can never give a byte ends the question at once as
// a no: the write end of a pipe whose reader lives (here the one that takes
// vornctl's output), or one open for writing only. Only a failing run waits
// for the runner's bound.
TEST_F(VolumesCmd, DestroyAskedWithoutAnyInputEndsAtOnceAsANo) {
  fake_.on("GET", kVolumesPath).reply(200, kTwoVolumes);
  // The first makes standard input a copy of standard output, the second opens it for writing
  // only. A read from either fails instead of reporting the end of the input, and the command must
  // treat that as a no as well.
  for (const char* redirection : {"0<&1", "0>/dev/null"}) {
    SCOPED_TRACE(redirection);
    // A runner for each turn keeps one redirection from carrying over to the next, but it has to
    // be signed in again.
    testing::CliRunner cli;
    signIn(cli, fake_);
    cli.redirect(redirection);
    auto r = cli.run({"volumes", "destroy", "data", "--project", "shop"});
    EXPECT_EQ(r.status, 0) << r.err;
    // "Aborted." follows on the same line, as nobody typed a newline after the question.
    EXPECT_EQ(r.out, "Are you sure you want to permanently destroy volume \"data\" (10 GB)? [y/N] Aborted.\n");
  }
  EXPECT_TRUE(fake_.requests("DELETE", kVolumesPath + "/v1").empty());
}

TEST_F(VolumesCmd, ResizeOnlyGrows) {
  fake_.on("GET", kVolumesPath).reply(200, kTwoVolumes);
  const std::string resize = kVolumesPath + "/v1/resize";
  // Two replies for the two rows that reach the platform: 25 gets the 204 and 30, further down,
  // the 409. Changing the order of those rows would swap their results.
  fake_.on("POST", resize).reply(204).reply(409, R"({"error": "volume is busy"})");
  // The list reports 10 GB throughout, so each row is judged against 10, even the one after the
  // growth to 25. An equal size succeeds without a request, and a smaller one fails before it.
  struct Case {
    std::string size;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"10", 0, "Volume \"data\" is already 10 GB.\n", ""},
      {"9", 1, "", "Error: volume \"data\" is 10 GB; a volume cannot be made smaller (asked for 9 GB)\n"},
      {"0", 1, "", "Error: --size must be above 0\n"},
      {"-5", 1, "", "Error: --size must be above 0\n"},
      {"25", 0, "Volume \"data\" grown from 10 GB to 25 GB.\n", ""},
      {"30", 1, "", "Error: resize volume: volume is busy\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    auto r = run({"resize", "data", "--size", c.size});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  auto sent = fake_.requests("POST", resize);
  // Two requests for six rows show that the other four stopped in the command. The check also
  // guards the access to sent[0].
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(json::parse(sent[0].body), json::parse(R"({"size_gb": 25})"));
}

// Names match by exact case, so "Data" is not "data". A size of 0 would be refused for a known
// volume, but the missing volume or project is reported ahead of it.
TEST_F(VolumesCmd, MissingVolumeOrProjectIsReportedFirst) {
  fake_.on("GET", kVolumesPath).reply(200, kTwoVolumes);
  const std::string notFound = "Error: volume \"Data\" not found in project \"shop\"\n";
  const std::vector<std::string> commands[] = {
      {"destroy", "Data", "--force"},
      {"resize", "Data", "--size", "0"},
      {"resize", "Data", "--size", "5"},
  };
  for (const auto& args : commands) {
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, notFound) << args[0] << " " << args.back();
  }
  auto unknown = cli_.run({"volumes", "resize", "data", "--size", "0", "--project", "nope"});
  EXPECT_EQ(unknown.err, "Error: project \"nope\" not found — create it first with: vornctl projects create nope\n");
  // None of these runs may get further than looking things up.
  for (const auto& request : fake_.requests()) EXPECT_EQ(request.method, "GET") << request.path;
}

}  // namespace
}  // namespace vorn::cmd
