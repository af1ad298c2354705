/*
 * Runs preview delete against the fake platform and checks which deployments, volumes and secrets
 * it removes. The command joins the app name from vorn.toml with the preview name, looks that
 * deployment up in the project's listing, deletes it if it is labelled as a preview, and then
 * deletes the databases that belong to it. Deletions are controlled by routes: a DELETE without a
 * route fails the test, so each test registers only those it expects.
 */
#include <gtest/gtest.h>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using testing::TempDir;

// labels goes in without quotes, so it has to be the text of a JSON object.
std::string deployment(const std::string& name, const std::string& labels) {
  return R"({"app_name": ")" + name + R"(", "status": "running", "labels": )" + labels + "}";
}

std::string listing(const std::vector<std::string>& deployments) {
  std::string json = "[";
  // While json holds only the opening bracket its size is 1, so the first element gets no comma.
  for (const auto& d : deployments) json += (json.size() > 1 ? "," : "") + d;
  return json + "]";
}

const std::string kPreviewApp = deployment("shop-pr-12", R"({"vorn-preview": "true"})");
const std::string kRealApp = deployment("shop", "{}");
// vorn-db-for names the app that owns a database. This one belongs to the real app and must
// survive, so no test gives it a DELETE route.
const std::string kRealDb = deployment("shop-db", R"({"vorn-managed-db": "postgres", "vorn-db-for": "shop"})");
const std::string kPreviewDb =
    deployment("shop-pr-12-db", R"({"vorn-managed-db": "postgres", "vorn-db-for": "shop-pr-12"})");
const std::string kPreviewCache =
    deployment("shop-pr-12-cache", R"({"vorn-managed-db": "redis", "vorn-db-for": "shop-pr-12"})");

class PreviewDelete : public testing::SignedInCommandTest {
 protected:
  void SetUp() override {
    // The command takes the app name from this file: shop and pr-12 give shop-pr-12.
    project_.write("vorn.toml", "[app]\nname = \"shop\"\n[deploy]\nhealth_path = \"/\"\n");
    cli_.workingDir(project_.path());
    // Kept so that a test whose command stops early can mark the project list as optional.
    projects_ = &serveProjects();
  }

  // The routes that deleting one database of the preview takes.
  void expectDatabaseDeleted(const std::string& name, const std::string& keyBase) {
    // One database takes four deletions: its deployment, its data volume and two secrets. keyBase
    // is the database name in capitals with underscores, so shop-pr-12-db gives
    // SHOP_PR_12_DB_PASSWORD and SHOP_PR_12_DB_URL.
    fake_.on("DELETE", kProjectPath + "/deployments/" + name).reply(204);
    fake_.on("DELETE", kProjectPath + "/volumes/v-" + name).reply(204);
    fake_.on("DELETE", kProjectPath + "/secrets/" + keyBase + "_PASSWORD").reply(204);
    fake_.on("DELETE", kProjectPath + "/secrets/" + keyBase + "_URL").reply(204);
  }

  void volumes() {
    // A volume is deleted by id but found by name, which is the database name followed by -data.
    // The volume of the real database is listed too and must be left alone.
    fake_.on("GET", kProjectPath + "/volumes").reply(200, R"([{"id": "v-shop-db", "name": "shop-db-data"},
                        {"id": "v-shop-pr-12-db", "name": "shop-pr-12-db-data"},
                        {"id": "v-shop-pr-12-cache", "name": "shop-pr-12-cache-data"}])");
  }

  TempDir project_;
  testing::Route* projects_ = nullptr;
};

// The app goes first, then its databases by name: the listing has db before cache, the output has
// them the other way round.
TEST_F(PreviewDelete, DeletesThePreviewAndOnlyItsOwnDatabases) {
  fake_.on("GET", kProjectPath + "/deployments")
      .reply(200, listing({kRealApp, kRealDb, kPreviewDb, kPreviewApp, kPreviewCache}));
  fake_.on("DELETE", kProjectPath + "/deployments/shop-pr-12").reply(204);
  volumes();
  expectDatabaseDeleted("shop-pr-12-db", "SHOP_PR_12_DB");
  expectDatabaseDeleted("shop-pr-12-cache", "SHOP_PR_12_CACHE");
  auto r = cli_.run({"preview", "delete", "pr-12", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Preview shop-pr-12 deleted.\n"
            "Database shop-pr-12-cache deleted.\n"
            "Database shop-pr-12-db deleted.\n");
}

// The databases are found by their label and not through the preview app, so a run after the app
// is gone can still finish the work. A missing preview is no error.
TEST_F(PreviewDelete, AMissingPreviewStillLosesItsLeftoverDatabases) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, listing({kRealApp, kRealDb, kPreviewDb}));
  volumes();
  expectDatabaseDeleted("shop-pr-12-db", "SHOP_PR_12_DB");
  auto r = cli_.run({"preview", "delete", "pr-12", "--project", "shop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Preview shop-pr-12 does not exist, nothing to delete.\nDatabase shop-pr-12-db deleted.\n");
}

// Only a vorn-preview label with the value true makes a deployment a preview; "false" is refused
// like a missing label. The refusal also spares kPreviewDb, which is listed as belonging to that
// name.
TEST_F(PreviewDelete, RefusesADeploymentThatIsNoPreview) {
  // App shop with a database, a job or an app that happens to be named pr-12.
  const std::vector<std::string> notPreviews = {R"({"vorn-managed-db": "postgres", "vorn-db-for": "shop"})",
                                                R"({"vorn-job-schedule": "@daily"})", "{}",
                                                R"({"vorn-preview": "false"})"};
  auto& deployments = fake_.on("GET", kProjectPath + "/deployments");
  // Queues one reply per run, so this loop and the next must go through the labels in the same
  // order.
  for (const auto& labels : notPreviews)
    deployments.reply(200, listing({deployment("shop-pr-12", labels), kPreviewDb}));
  for (const auto& labels : notPreviews) {
    SCOPED_TRACE(labels);
    auto r = cli_.run({"preview", "delete", "pr-12", "--project", "shop"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error: shop-pr-12 is not a preview: its deployment has no vorn-preview=true label, so preview delete "
              "leaves it alone (nothing was deleted)\n");
  }
  // No route deletes anything: a DELETE would have failed the test.
  EXPECT_EQ(deployments.hits(), 4);
}

// A refused database does not stop the next one, so both are tried and both are named in the final
// error. No volume or secret routes exist here: once the deployment cannot be deleted, the command
// leaves that database's data and secrets alone.
TEST_F(PreviewDelete, NamesTheDatabasesItCouldNotDelete) {
  fake_.on("GET", kProjectPath + "/deployments").reply(200, listing({kPreviewApp, kPreviewDb, kPreviewCache}));
  fake_.on("DELETE", kProjectPath + "/deployments/shop-pr-12").reply(204);
  fake_.on("DELETE", kProjectPath + "/deployments/shop-pr-12-db").reply(403, R"({"error": "forbidden"})");
  fake_.on("DELETE", kProjectPath + "/deployments/shop-pr-12-cache").reply(403, R"({"error": "forbidden"})");
  auto r = cli_.run({"preview", "delete", "pr-12", "--project", "shop"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Preview shop-pr-12 deleted.\n");
  EXPECT_EQ(r.err,
            "Database shop-pr-12-cache was not deleted: delete deployment: forbidden\n"
            "Database shop-pr-12-db was not deleted: delete deployment: forbidden\n"
            "Error: the preview's database(s) [shop-pr-12-cache shop-pr-12-db] are still there: deleting a database "
            "needs a token with scope all (a deploy token may delete the preview app only); run: vornctl db destroy "
            "<name> --project shop\n");
}

TEST_F(PreviewDelete, FailsWithoutAProjectFileOrWithABadName) {
  // Both runs fail on local input, so the project list need not be asked for.
  projects_->optional();
  auto bad = cli_.run({"preview", "delete", "PR-12", "--project", "shop"});
  EXPECT_EQ(bad.err,
            "Error: --preview \"PR-12\" is invalid: lowercase letters, digits and hyphens, up to 32 characters (for "
            "example pr-12)\n");

  // An empty directory has no vorn.toml, and without it there is no app name to build the
  // preview's name from.
  TempDir empty;
  auto missing = cli_.workingDir(empty.path()).run({"preview", "delete", "pr-12", "--project", "shop"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "Error: vorn.toml not found in current directory: open vorn.toml: no such file or directory\n");
}

}  // namespace
}  // namespace vorn::cmd
