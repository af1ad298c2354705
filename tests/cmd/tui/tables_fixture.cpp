/*
 * Runs table cases against a fake platform: each case gets its own server, a client pointed at it
 * and the table functions built on that client, and the loaded table or the thrown error is
 * compared with the case.
 */
#include "cmd/tui/tables_fixture.h"

#include "auth/token.h"
#include "client/errors.h"

namespace vorn::cmd {

namespace {

using testing::FakePlatform;

TableFuncs tablesOf(TableBuilder build, const FakePlatform& fake) { return build(clientOf(fake)); }

}  // namespace

std::shared_ptr<client::Client> clientOf(const FakePlatform& fake) {
  return std::make_shared<client::Client>(fake.url(), "auth.invalid", "1", auth::bearerToken("t"));
}

// An unknown tab is recorded as a failure and gives an empty table, so the remaining cases still
// run.
tui::Table loadTable(const TableFuncs& tables, const std::string& tab) {
  auto found = tables.find(tab);
  if (found == tables.end()) {
    ADD_FAILURE() << "no table " << tab;
    return {};
  }
  // The ids must match the targets in the cases, such as /api/v1/projects/p1/deployments/web.
  return found->second(Context(), client::Project{.id = "p1", .name = "shop"}, "web");
}

void expectRows(TableBuilder build, const std::vector<TableCase>& cases) {
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.tab);
    FakePlatform fake;
    for (const Served& served : c.replies) fake.on("GET", served.target).reply(200, served.body);
    tui::Table table = loadTable(tablesOf(build, fake), c.tab);
    EXPECT_EQ(table.header, c.want.header);
    EXPECT_EQ(table.rows, c.want.rows);
  }
}

void expectHeaderAlone(TableBuilder build, const std::vector<TableCase>& cases) {
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.tab);
    FakePlatform fake;
    // Only the first target is served, since an empty reply there is all a case provides.
    fake.on("GET", c.replies.front().target).reply(200, c.emptyReply);
    tui::Table table = loadTable(tablesOf(build, fake), c.tab);
    EXPECT_EQ(table.header, c.want.header);
    EXPECT_TRUE(table.rows.empty());
  }
}

void expectClientErrors(TableBuilder build, const std::vector<TableCase>& cases) {
  const std::string approval = R"({"approval_id":"ap-9","action":"read","expires_at":"2026-12-07T08:00:00Z"})";
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.tab);
    // Both bodies are std::string so that the pairs have one type; a braced list of mixed types
    // would not compile here.
    for (const auto& [status, body] :
         {std::pair{403, std::string(R"({"error":"members only"})")}, std::pair{428, approval}}) {
      FakePlatform fake;
      fake.on("GET", c.replies.front().target).reply(status, body);
      try {
        loadTable(tablesOf(build, fake), c.tab);
        // Reached only when the load threw nothing.
        ADD_FAILURE() << "no error for " << status;
      } catch (const client::HttpStatusError& e) {
        EXPECT_EQ(status, 403);
        EXPECT_EQ(e.message(), "members only");
        // No cause means the table passed the client's error on without wrapping it in another.
        EXPECT_EQ(e.cause(), nullptr);
      } catch (const client::ApprovalRequiredError& e) {
        EXPECT_EQ(status, 428);
        EXPECT_EQ(e.id(), "ap-9");
        EXPECT_EQ(e.cause(), nullptr);
      } catch (const Error& e) {
        ADD_FAILURE() << "other error for " << status << ": " << e.message();
      }
    }
  }
}

}  // namespace vorn::cmd
