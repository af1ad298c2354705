/*
 * Checks how managed databases are picked out of a deployment list and how one is torn down.
 * destroyDatabase runs against a RecordingAPI, so the tests compare the exact order of calls and
 * the text written to the stream. Deleting the deployment comes first and its failure ends the
 * run, while the later failures tried here let the remaining steps go on.
 */
#include "managed/destroy.h"

#include <gtest/gtest.h>

#include <sstream>

#include "managed/labels.h"
#include "recording_api.h"
#include "support/error_of.h"

namespace vorn::managed {
namespace {

using Calls = std::vector<std::string>;

client::Deployment database(std::string app, std::string forApp) {
  return {.appName = std::move(app), .labels = {{std::string(kEngineLabel), "postgres"}, {std::string(kForAppLabel), forApp}}};
}

TEST(ManagedDatabases, KeepsOnlyDatabasesOrderedByName) {
  // The plain shop deployment carries no labels, so it is filtered out, and the other two are
  // given in reverse to show the sorting.
  std::vector<client::Deployment> all = {database("shop-zeta", "shop"), {.appName = "shop"},
                                         database("shop-alpha", "shop")};
  auto found = managedDatabases(all);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].appName, "shop-alpha");
  EXPECT_EQ(found[1].appName, "shop-zeta");
}

TEST(DestroyDatabase, DeletesTheDeploymentItsVolumeAndBothSecrets) {
  struct Case {
    const char* name;
    // Keyed by the recorded call text, with the error text as value.
    std::map<std::string, std::string> failures;
    Calls calls;
    std::string warning;
  } cases[] = {
      {"all goes",
       {},
       {"deleteDeployment shop-db", "listVolumes", "deleteVolume v1", "deleteSecret SHOP_DB_PASSWORD",
        "deleteSecret SHOP_DB_URL"},
       ""},
      {"a volume that stays is a warning",
       {{"deleteVolume v1", "busy"}},
       {"deleteDeployment shop-db", "listVolumes", "deleteVolume v1", "deleteSecret SHOP_DB_PASSWORD",
        "deleteSecret SHOP_DB_URL"},
       "Warning: the volume shop-db-data was not deleted: busy\n"},
      {"without the volume listing the secrets still go",
       {{"listVolumes", "down"}, {"deleteSecret SHOP_DB_PASSWORD", "gone"}},
       {"deleteDeployment shop-db", "listVolumes", "deleteSecret SHOP_DB_PASSWORD", "deleteSecret SHOP_DB_URL"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingAPI api;
    // v2 bears the deployment's own name and must survive: only the volume called shop-db-data
    // belongs to the database.
    api.volumes = {{.id = "v1", .name = "shop-db-data"}, {.id = "v2", .name = "shop-db"}};
    api.failures = c.failures;
    std::ostringstream out;
    destroyDatabase(Context(), api, "p1", database("shop-db", "shop"), out);
    EXPECT_EQ(api.callTexts(), c.calls);
    EXPECT_EQ(out.str(), c.warning);
  }
}

TEST(DestroyDatabase, StopsWhenTheDeploymentCannotBeDeleted) {
  RecordingAPI api;
  api.failures = {{"deleteDeployment shop-db", "forbidden"}};
  std::ostringstream out;
  EXPECT_EQ(testing::requiredErrorOf([&] { destroyDatabase(Context(), api, "p1", database("shop-db", "shop"), out); }),
            "delete deployment: forbidden");
  // One call only: the volume and the secrets stay untouched while the deployment may still use
  // them.
  EXPECT_EQ(api.callTexts(), Calls{"deleteDeployment shop-db"});
}

}  // namespace
}  // namespace vorn::managed
