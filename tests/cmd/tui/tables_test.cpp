/*
 * Pins the full set of table names offered to the view, so that adding, renaming or losing one
 * shows up here.
 */
#include "cmd/tui/tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::cmd {
namespace {

TEST(TuiTables, HoldsTheTablesOfAllThreeScreens) {
  std::vector<std::string> names;
  // A null client will do: building the tables must not touch it.
  for (const auto& [name, table] : tuiTables(nullptr)) names.push_back(name);
  std::vector<std::string> want = {"Alerts",    "Approvals", "Audit",     "Channels", "Domains",   "Env",
                                   "Invites",   "Ledger",    "Members",   "Payments", "Revisions", "Runs",
                                   "Sandboxes", "Secrets",   "Snapshots", "Teams",    "Tokens",    "Volumes"};
  EXPECT_EQ(names, want);
}

}  // namespace
}  // namespace vorn::cmd
