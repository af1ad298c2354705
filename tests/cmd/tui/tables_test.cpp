#include "cmd/tui/tables.h"

#include <gtest/gtest.h>

#include "cmd/tui/tables_fixture.h"

namespace vorn::cmd {
namespace {

using testing::FakePlatform;

TEST(TuiTables, HoldsTheTablesOfAllThreeScreens) {
  std::vector<std::string> names;
  for (const auto& [name, table] : tuiTables(nullptr)) names.push_back(name);
  std::vector<std::string> want = {"Alerts",    "Approvals", "Audit",     "Channels", "Domains",   "Env",
                                   "Invites",   "Ledger",    "Members",   "Payments", "Revisions", "Runs",
                                   "Sandboxes", "Secrets",   "Snapshots", "Teams",    "Tokens",    "Volumes"};
  EXPECT_EQ(names, want);
}

TEST(TuiTables, ReadTheOrganisationSelectedWhenTheTabLoads) {
  FakePlatform fake;
  fake.on("GET", "/api/v1/members").reply(200, "[]");
  fake.on("GET", "/api/v1/projects/p1/secrets").reply(200, "[]");
  auto client = clientOf(fake);
  client->setOrg("first");
  auto tables = tuiTables(client);
  client->setOrg("second");
  loadTable(tables, "Members");
  loadTable(tables, "Secrets");
  EXPECT_EQ(fake.lastRequest("GET", "/api/v1/members").header("X-Vorn-Org"), "second");
  EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects/p1/secrets").header("X-Vorn-Org"), "second");
}

}  // namespace
}  // namespace vorn::cmd
