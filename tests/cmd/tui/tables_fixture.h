#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/client.h"
#include "cmd/tui/tables.h"
#include "support/fake_platform.h"
#include "support/scoped_zone.h"

// Shared checks of the view's data tables against the fake platform. Every
// table is loaded for project "p1" ("shop") and app "web".
namespace vorn::cmd {

struct Served {
  std::string target;  // raw path and query the table must ask for
  std::string body;
};

struct TableCase {
  std::string tab;
  std::vector<Served> replies;  // the first is the table's first request
  std::string emptyReply;       // served to the first request instead: a table without rows
  tui::Table want;
};

using TableBuilder = TableFuncs (*)(const std::shared_ptr<client::Client>&);

// Times are shown in a zone three hours east of UTC.
class TableTest : public ::testing::Test {
 private:
  testing::ScopedZone zone_{"XST-3"};
};

// A client of the fake platform.
std::shared_ptr<client::Client> clientOf(const testing::FakePlatform& fake);

// The tab's table from the given tables.
tui::Table loadTable(const TableFuncs& tables, const std::string& tab);

// Each case's tab, with every reply served, gives the wanted header and rows.
void expectRows(TableBuilder build, const std::vector<TableCase>& cases);
// Each case's tab, with the empty reply, gives the header alone.
void expectHeaderAlone(TableBuilder build, const std::vector<TableCase>& cases);
// Each case's tab fails with the client's own error, unwrapped and of the
// same type, when its first request is refused.
void expectClientErrors(TableBuilder build, const std::vector<TableCase>& cases);

}  // namespace vorn::cmd
