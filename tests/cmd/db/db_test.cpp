/*
 * Checks how "db list" picks and prints managed databases and how "db destroy" removes one. Both
 * commands start from the project's deployments and go by the vorn-managed-db label, so the same
 * four-entry listing serves nearly all the tests. Destroying asks first unless --force is given,
 * then deletes the deployment, its data volume and its two secrets. A deployment that cannot be
 * deleted is an error, while a volume left over afterwards is a warning on a run that succeeds.
 */
#include <gtest/gtest.h>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

// Two of the four entries are databases. "shop" has no labels, and "shop-cleanup" carries the
// database label with an empty value, so the label's presence alone must not count. The databases
// stand out of name order here, and "a-cache" belongs to no app, which the list shows as a hyphen.
constexpr const char* kDatabaseDeployments = R"([
  {"app_name": "shop", "status": "running", "image": "reg.test/acme/shop:abc"},
  {"app_name": "shop-db", "status": "stopped", "image": "docker.io/library/mariadb:11.4",
   "labels": {"vorn-managed-db": "mariadb", "vorn-db-for": "shop"}},
  {"app_name": "a-cache", "status": "running", "image": "docker.io/library/redis:8-alpine",
   "labels": {"vorn-managed-db": "redis"}},
  {"app_name": "shop-cleanup", "status": "running", "labels": {"vorn-job-schedule": "@daily", "vorn-managed-db": ""}}
])";

class DbCommands : public SignedInCommandTest {
 protected:
  DbCommands() { serveProjects(); }
};

TEST_F(DbCommands, ListShowsTheManagedDatabasesByName) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, kDatabaseDeployments);
  auto r = cli_.run({"db", "list", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATABASE  ENGINE   FOR APP  STATUS   IMAGE\n"
            "a-cache   redis    -        running  redis:8-alpine\n"
            "shop-db   mariadb  shop     stopped  mariadb:11.4\n");
}

TEST_F(DbCommands, ListSaysSoWhenThereIsNone) {
  // An empty listing can arrive as JSON null instead of an empty array and must read as no
  // databases.
  fake_.on("GET", kProjectPath + "/deployments").reply(200, "null");
  auto r = cli_.run({"db", "list", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No managed databases. Declare one with [[databases]] in vorn.toml.\n");
}

// An answer counts as yes after trimming and without regard to case: "  y " and "YES" delete,
// while "ye", an empty line and the end of input abort. Aborting is a choice, not a failure, so
// the status is 0 in each case.
TEST(DbDestroy, AsksFirstAndDeletesDeploymentVolumeAndSecrets) {
  const std::string prompt = "Permanently delete database \"shop-db\" with all its data? [y/N] ";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    bool deletes;
  } cases[] = {
      {{"--force"}, "", "Database shop-db deleted.\n", true},
      {{}, "YES\n", prompt + "Database shop-db deleted.\n", true},
      {{}, "  y \n", prompt + "Database shop-db deleted.\n", true},
      {{}, "ye\n", prompt + "Aborted.\n", false},
      {{}, "\n", prompt + "Aborted.\n", false},
      {{}, "", prompt + "Aborted.\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + (c.args.empty() ? "" : c.args[0]));
    // Each case gets its own platform, so the count of DELETE requests below starts at zero. The
    // routes are optional because the aborted cases do not reach them.
    FakePlatform fake;
    SignedInCommandTest::serveProjects(fake);
    fake.on("GET", kProjectPath + "/deployments").reply(200, kDatabaseDeployments);
    // Volume and secrets go with the deployment; another volume stays.
    fake.on("DELETE", kProjectPath + "/deployments/shop-db").reply(204).optional();
    fake.on("GET", kProjectPath + "/volumes")
        .reply(200, R"([{"id": "v1", "name": "shop-db-data"}, {"id": "v2", "name": "shop-db"}])")
        .optional();
    fake.on("DELETE", kProjectPath + "/volumes/v1").reply(204).optional();
    fake.on("DELETE", kProjectPath + "/secrets/SHOP_DB_PASSWORD").reply(204).optional();
    fake.on("DELETE", kProjectPath + "/secrets/SHOP_DB_URL").reply(204).optional();
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"db", "destroy", "shop-db", "--project", "shop"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = cli.run(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    // Four deletes make a full removal: the deployment, volume v1 and two secrets. A fifth would
    // mean that something else was removed, such as v2, whose name equals the database's.
    size_t deletes = 0;
    for (const auto& request : fake.requests()) deletes += request.method == "DELETE";
    EXPECT_EQ(deletes, c.deletes ? 4u : 0u);
  }
}

TEST_F(DbCommands, DestroyRefusesWhatIsNoManagedDatabase) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, kDatabaseDeployments);
  // The three names cover a deployment that does not exist, an ordinary app, and a job with an
  // empty database label. --force skips the question but not this check.
  for (const std::string name : {"db", "shop", "shop-cleanup"}) {
    auto r = cli_.run({"db", "destroy", name, "--project", "shop", "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: \"" + name +
                         "\" is not a managed database of project \"shop\" (see: vornctl db list --project shop)\n");
  }
}

TEST_F(DbCommands, DestroyWarnsAboutAVolumeThatStays) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, kDatabaseDeployments);
  fake_.on("DELETE", kProjectPath + "/deployments/shop-db").reply(204);
  fake_.on("GET", kProjectPath + "/volumes").reply(200, R"([{"id": "v1", "name": "shop-db-data"}])");
  fake_.on("DELETE", kProjectPath + "/volumes/v1").reply(409, R"({"error": "volume is attached"})");
  // The refused secret leaves no trace in the output, and the deletes go on to the next one. Just
  // the volume, which holds the data, earns a warning.
  fake_.on("DELETE", kProjectPath + "/secrets/SHOP_DB_PASSWORD").reply(403, R"({"error": "forbidden"})");
  fake_.on("DELETE", kProjectPath + "/secrets/SHOP_DB_URL").reply(204);
  auto r = cli_.run({"db", "destroy", "shop-db", "--project", "shop", "--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Warning: the volume shop-db-data was not deleted: volume is attached\nDatabase shop-db deleted.\n");
}

TEST_F(DbCommands, DestroyFailsWhenTheDeploymentStays) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, kDatabaseDeployments);
  // No volume or secret route is set up here: the deployment goes first, and when it stays, the
  // data and passwords it still uses are left alone.
  fake_.on("DELETE", kProjectPath + "/deployments/shop-db").reply(403, R"({"error": "token scope too narrow"})");
  auto r = cli_.run({"db", "destroy", "shop-db", "--project", "shop", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: delete deployment: token scope too narrow\n");
}

}  // namespace
}  // namespace vorn::cmd
