/*
 * Checks the five project tables that projectTables builds, from canned replies to the exact
 * cells. Unlike a plain list, some of these tables work on what they fetch: Sandboxes reduces
 * deployments to the newest for each name, Domains draws several rows from one deployment, and
 * Snapshots asks again for each volume it was given. The shared checks run over projectCases, and
 * a separate test covers a failure in the middle of the Snapshots requests, which those checks
 * cannot reach because they refuse the first request only.
 */
#include "cmd/platform_paths.h"
#include "cmd/tui/tables.h"

#include <gtest/gtest.h>

#include "client/errors.h"
#include "cmd/tui/tables_fixture.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

class ProjectTables : public TableTest {};


// work is replaced in its place by its newer deployment, build's older and
// equally old ones are dropped, and "gone" is no sandbox any more.
constexpr const char* kSandboxDeployments = R"([
  {"app_name":"web","kind":"","status":"running","cpu":1,"memory_mb":256,"created_at":"2026-12-07T07:00:00Z"},
  {"app_name":"work","kind":"sandbox","status":"stopped","cpu":1,"memory_mb":512,"created_at":"2026-12-07T08:00:00Z"},
  {"app_name":"build","kind":"sandbox","status":"running","cpu":4,"memory_mb":4096,"created_at":"2026-12-07T08:30:00Z"},
  {"app_name":"gone","kind":"sandbox","status":"stopped","cpu":1,"memory_mb":512,"created_at":"2026-12-07T06:00:00Z"},
  {"app_name":"work","kind":"sandbox","status":"running","cpu":2,"memory_mb":1024,"created_at":"2026-12-07T09:00:00Z"},
  {"app_name":"build","kind":"sandbox","status":"failed","cpu":8,"memory_mb":8192,"created_at":"2026-12-07T08:29:00Z"},
  {"app_name":"build","kind":"sandbox","status":"same","cpu":8,"memory_mb":8192,"created_at":"2026-12-07T08:30:00Z"},
  {"app_name":"gone","kind":"","status":"running","cpu":1,"memory_mb":512,"created_at":"2026-12-07T06:30:00Z"}])";

// Serves the Volumes and Snapshots cases and the failure test below, which relies on this order of
// volumes. The mount path comes as a path, as null and as an empty string; the last two must both
// show "-".
constexpr const char* kThreeVolumes = R"([
  {"id":"v1","name":"data","size_gb":10,"status":"attached","attached_deployment_id":"d1","mount_path":"/srv/data"},
  {"id":"v2","name":"spare","size_gb":5,"status":"detached","attached_deployment_id":null,"mount_path":null},
  {"id":"v3","name":"scratch","size_gb":1,"status":"detached","mount_path":""}])";

const std::vector<TableCase>& projectCases() {
  // Sandboxes has a non-empty "empty" reply: its one deployment is no sandbox, so no row may
  // remain. Snapshots lists volumes first, then asks for each by id but shows its name; "spare"
  // has no snapshots and so gives no row. Sizes use steps of 1024: 1048576 is 1.0 MiB, 3221225472
  // is 3.0 GiB, and 512 stays in bytes. Domains splits the label at its comma, drops the blank
  // after it, and orders rows by domain, so "api-shop" comes before the deployment listed first.
  static const std::vector<TableCase> cases = {
      {"Sandboxes",
       {{kDeploymentsPath, kSandboxDeployments}},
       R"([{"app_name":"web","kind":"","status":"running","created_at":"2026-12-07T07:00:00Z"}])",
       {{"NAME", "STATUS", "CPU", "MEM (MB)", "CREATED"},
        {{"work", "running", "2", "1024", "2026-12-07 12:00"},
         {"build", "running", "4", "4096", "2026-12-07 11:30"}}}},
      {"Secrets",
       {{"/api/v1/projects/p1/secrets",
         R"([{"id":"s1","key":"DATABASE_URL","created_at":"2026-12-07T08:02:00Z"},{"id":"s2","key":"TOKEN"}])"}},
       "[]",
       {{"KEY", "CREATED"}, {{"DATABASE_URL", "2026-12-07 11:02"}, {"TOKEN", ""}}}},
      {"Volumes",
       {{kVolumesPath, kThreeVolumes}},
       "[]",
       {{"NAME", "SIZE (GB)", "STATUS", "MOUNT"},
        {{"data", "10", "attached", "/srv/data"}, {"spare", "5", "detached", "-"}, {"scratch", "1", "detached", "-"}}}},
      {"Snapshots",
       {{kVolumesPath, kThreeVolumes},
        {"/api/v1/projects/p1/volumes/v1/snapshots",
         R"({"snapshots":[{"name":"daily-1","size_bytes":1048576},{"name":"manual","size_bytes":512}]})"},
        {"/api/v1/projects/p1/volumes/v2/snapshots", R"({"snapshots":[]})"},
        {"/api/v1/projects/p1/volumes/v3/snapshots", R"({"snapshots":[{"name":"first","size_bytes":3221225472}]})"}},
       "[]",
       {{"VOLUME", "SNAPSHOT", "SIZE"},
        {{"data", "daily-1", "1.0 MiB"}, {"data", "manual", "512 B"}, {"scratch", "first", "3.0 GiB"}}}},
      {"Domains",
       {{kDeploymentsPath, R"([
          {"app_name":"web","hostname":"web-shop.vorn.example","created_at":"2026-12-07T07:00:00Z",
           "labels":{"vorn-custom-domains":"www.shop.example, shop.example"}},
          {"app_name":"api","hostname":"api-shop.vorn.example","created_at":"2026-12-07T07:00:00Z"}])"}},
       "[]",
       {{"DOMAIN", "APP", "KIND"},
        {{"api-shop.vorn.example", "api", "platform"},
         {"shop.example", "web", "custom"},
         {"web-shop.vorn.example", "web", "platform"},
         {"www.shop.example", "web", "custom"}}}},
  };
  return cases;
}

TEST_F(ProjectTables, ShowEachRecordOfTheReplyAsOneRow) { expectRows(projectTables, projectCases()); }

TEST_F(ProjectTables, EmptyListsGiveTheHeaderAlone) { expectHeaderAlone(projectTables, projectCases()); }

// For Snapshots the refused request is the volume list, where no volume is known yet, so the error
// carries no name.
TEST_F(ProjectTables, FailWithTheClientsErrorUnchanged) { expectClientErrors(projectTables, projectCases()); }

TEST_F(ProjectTables, AFailedSnapshotListNamesItsVolumeAndEndsTheTable) {
  FakePlatform fake;
  fake.on("GET", kVolumesPath).reply(200, kThreeVolumes);
  fake.on("GET", "/api/v1/projects/p1/volumes/v1/snapshots")
      .reply(200, R"({"snapshots":[{"name":"s","size_bytes":1}]})");
  // The second volume fails after the first has already given a row, so the test also shows that
  // no partial table is returned.
  fake.on("GET", "/api/v1/projects/p1/volumes/v2/snapshots").reply(404, R"({"error":"volume not found"})");
  auto tables = projectTables(clientOf(fake));
  try {
    loadTable(tables, "Snapshots");
    // Records the failure without leaving the test, so the request check at the end still runs.
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "spare: volume not found");
    // The volume's name is put in front of the message, yet the client's typed error must still be
    // found within, so that callers can tell an HTTP refusal from other errors.
    EXPECT_NE(findError<client::HttpStatusError>(e), nullptr);
  }
  // Volumes are asked for in list order, and the first failure ends the walk before "scratch".
  EXPECT_TRUE(fake.requests("GET", "/api/v1/projects/p1/volumes/v3/snapshots").empty());
}

}  // namespace
}  // namespace vorn::cmd
