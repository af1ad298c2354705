/*
 * Runs the commands that list, take, delete and restore a volume's recovery points against a fake
 * platform. The fixture resolves project "shop" and volume "data" to the ids in the snapshot path,
 * and the tests queue the platform's replies in the order the runs use them. They compare the
 * whole output and the requests sent. Delete and restore share one pattern: ask unless forced,
 * then send a single request and pass on a refusal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kSnapshots = "/api/v1/projects/p1/volumes/v1/snapshots";

class SnapshotsCmd : public testing::SignedInCommandTest {
 protected:
  // "data" is second in the list, so a command that took the first volume instead of matching the
  // name would ask for v0 and fail.
  SnapshotsCmd() {
    serveProjects().optional();
    fake_.on("GET", "/api/v1/projects/p1/volumes")
        .reply(200, R"([{"id": "v0", "name": "cache"}, {"id": "v1", "name": "data", "size_gb": 10}])")
        .optional();
  }

  // Wraps the arguments as "volumes snapshots ... --project shop"; the input becomes the command's
  // standard input.
  testing::CliResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"volumes", "snapshots"});
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args, input);
  }
};

TEST_F(SnapshotsCmd, ListShowsSizeAndKindOrHowToTakeOne) {
  // One reply for each of the first three runs; the run for "logs" fails at the volume lookup and
  // needs none. Sizes are in units of 1024^3 bytes: 1610612736 / 1073741824 = 1.5. A size of 0
  // shows as "-", while 1 byte rounds to 0.0 GB. Only the lower-case prefix "auto-" with its
  // hyphen makes a snapshot automatic, so "auto", "Auto-1" and "autumn" are manual.
  fake_.on("GET", kSnapshots)
      .reply(200, R"({"snapshots": [
          {"name": "auto-20260101T0200", "size_bytes": 1610612736},
          {"name": "auto", "size_bytes": 0},
          {"name": "Auto-1", "size_bytes": 1},
          {"name": "autumn", "size_bytes": 107374182400}]})")
      .reply(200, R"({"snapshots": null})")
      .reply(503, R"({"error": "snapshot store busy"})");
  auto listed = run({"list", "data"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "NAME                SIZE      KIND\n"
            "auto-20260101T0200  1.5 GB    automatic\n"
            "auto                -         manual\n"
            "Auto-1              0.0 GB    manual\n"
            "autumn              100.0 GB  manual\n");

  // This reply holds null instead of an array, which has to count as an empty list.
  auto empty = run({"list", "data"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "No recovery points. Take one with: vornctl volumes snapshots create data --project shop\n");

  auto failed = run({"list", "data"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list snapshots: snapshot store busy\n");

  auto missing = run({"list", "logs"});
  EXPECT_EQ(missing.err, "Error: volume \"logs\" not found in project \"shop\"\n");
}

TEST_F(SnapshotsCmd, CreateSendsANameOnlyWhenGivenAndShowsThePlatformsName) {
  fake_.on("POST", kSnapshots)
      .reply(201, R"({"name": "manual-20260316T101500"})")
      .reply(201, R"({"name": "before-upgrade"})")
      .reply(409, R"({"error": "the deployment is running; stop it first"})");
  auto unnamed = run({"create", "data"});
  EXPECT_EQ(unnamed.status, 0) << unnamed.err;
  EXPECT_EQ(unnamed.out, "Recovery point \"manual-20260316T101500\" taken for volume \"data\".\n");
  // Without --name the body is an empty object, with no name key at all, and the printed name is
  // the one in the reply.
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kSnapshots).body), json::object());

  auto named = run({"create", "data", "--name", "before-upgrade"});
  EXPECT_EQ(named.out, "Recovery point \"before-upgrade\" taken for volume \"data\".\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kSnapshots).body), json::parse(R"({"name": "before-upgrade"})"));

  auto refused = run({"create", "data"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: create snapshot: the deployment is running; stop it first\n");
}

// Both name the snapshot as typed, unchecked, and ask on standard input.
TEST_F(SnapshotsCmd, DeleteAndRestoreAskUnlessForced) {
  // The space in "old one" must be encoded as %20 in the path. The references are kept to count
  // the requests that reach each route.
  auto& deleted = fake_.on("DELETE", std::string(kSnapshots) + "/old%20one").reply(204);
  auto& restored = fake_.on("POST", std::string(kSnapshots) + "/old%20one/restore").reply(204);
  // Holds what differs between the two verbs, so that one loop can put both through the same
  // answers.
  struct Command {
    std::string verb;
    testing::Route* route;
    std::string question;
    std::string done;
  };
  const Command commands[] = {
      {"delete", &deleted, "Remove recovery point \"old one\" of volume \"data\"? [y/N] ",
       "Recovery point \"old one\" removed.\n"},
      {"restore", &restored,
       "Roll volume \"data\" back to \"old one\"? Everything written since is discarded and there is no undo. [y/N] ",
       "Volume \"data\" restored to \"old one\".\n"},
  };
  // Spaces around an answer are ignored, so " yes" agrees. An "n" and the end of input both
  // decline.
  struct Case {
    std::vector<std::string> flags;
    std::string input;
    bool acts;
  } cases[] = {
      {{"--force"}, "", true}, {{}, " yes\n", true}, {{}, "n\n", false}, {{}, "", false},
  };
  for (const auto& command : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command.verb + " " + c.input);
      std::vector<std::string> args = {command.verb, "data", "old one"};
      args.insert(args.end(), c.flags.begin(), c.flags.end());
      // The count runs on over the cases of a verb, so only the difference belongs to this run.
      int before = command.route->hits();
      auto r = run(args, c.input);
      // Declining is not an error: the status is 0 and only "Aborted." is printed.
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, (c.flags.empty() ? command.question : "") + (c.acts ? command.done : "Aborted.\n"));
      EXPECT_EQ(command.route->hits() - before, c.acts ? 1 : 0);
    }
  }
}

// The command does not check that the snapshot exists before it asks, so the question appears even
// for an unknown name. The platform's 404 then ends the run with status 1 and no success line.
TEST_F(SnapshotsCmd, DeleteAndRestoreOfAnUnknownSnapshotAskThenShowTheRefusal) {
  fake_.on("DELETE", std::string(kSnapshots) + "/gone").reply(404, R"({"error": "no such snapshot"})");
  fake_.on("POST", std::string(kSnapshots) + "/gone/restore").reply(404, R"({"error": "no such snapshot"})");
  auto deleted = run({"delete", "data", "gone"}, "y\n");
  EXPECT_EQ(deleted.status, 1);
  EXPECT_EQ(deleted.out, "Remove recovery point \"gone\" of volume \"data\"? [y/N] ");
  EXPECT_EQ(deleted.err, "Error: delete snapshot: no such snapshot\n");
  auto restored = run({"restore", "data", "gone", "--force"});
  EXPECT_EQ(restored.status, 1);
  EXPECT_EQ(restored.err, "Error: restore snapshot: no such snapshot\n");
}

}  // namespace
}  // namespace vorn::cmd
