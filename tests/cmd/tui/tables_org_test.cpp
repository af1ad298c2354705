/*
 * Runs the nine organisation tables that orgTables builds against canned JSON replies and compares
 * the text of every cell. orgCases holds, for each tab, the request with its reply, an empty reply
 * and the wanted table; the three tests pass that one list to the shared checks of the fixture, so
 * a new tab needs one new case and no new test. No request target here names a project or an app,
 * although the tables are loaded for "p1" and "web". A target includes its query, so a changed
 * limit or status filter must be changed here too.
 */
#include "cmd/tui/tables.h"

#include <gtest/gtest.h>

#include "cmd/tui/tables_fixture.h"

namespace vorn::cmd {
namespace {


// Adds nothing to TableTest but a suite name of its own; the base class holds the zone three hours
// east of UTC that the wanted times rely on.
class OrgTables : public TableTest {};

// Times are in UTC and show three hours later; text that is no RFC 3339
// time stays as sent.
const std::vector<TableCase>& orgCases() {
  // Built once, on the first call, and shared by the three tests, so it must stay const. The
  // replies pick out edge cases. In Ledger, zero gets a plus sign, and 23:30 UTC falls on the next
  // day at 02:30. In Approvals, 08:15:59 shows as 11:15: seconds are cut, not rounded. In Audit,
  // 08:02+01:00 is 07:02 UTC and so shows as 10:02. In Tokens, "(expired)" follows the reply's
  // flag, even beside "never". Missing or empty times leave a blank cell, while an absent agent,
  // email, invoice or error shows "-".
  static const std::vector<TableCase> cases = {
      {"Ledger",
       {{"/api/v1/balance/ledger?limit=200",
         R"({"entries":[
              {"id":"l1","delta_eur":0,"reason":"opening","created_at":"2026-12-07T08:02:00Z"},
              {"id":"l2","delta_eur":-1.5,"reason":"compute","created_at":"yesterday"},
              {"id":"l3","delta_eur":12345.6789,"reason":"top-up","created_at":"2026-12-07T23:30:00Z"}],
            "total":3,"limit":200,"offset":0})"}},
       R"({"entries":[],"total":0})",
       {{"DATE", "CHANGE (EUR)", "REASON"},
        {{"2026-12-07 11:02", "+0.0000", "opening"},
         {"yesterday", "-1.5000", "compute"},
         {"2026-12-08 02:30", "+12345.6789", "top-up"}}}},
      {"Payments",
       {{"/api/v1/payments",
         R"({"payments":[
              {"id":"x1","mollie_id":"tr_1","amount_eur":"25.00","status":"paid","invoice_number":"INV-7",
               "created_at":"2026-12-07T08:02:00Z"},
              {"id":"x2","mollie_id":"tr_2","amount_eur":"7.5","status":"open","invoice_number":"","created_at":""}]})"}},
       R"({"payments":[]})",
       {{"PAYMENT", "DATE", "STATUS", "EUR", "INVOICE"},
        {{"tr_1", "2026-12-07 11:02", "paid", "25.00", "INV-7"}, {"tr_2", "", "open", "7.5", "-"}}}},
      {"Members",
       {{"/api/v1/members",
         R"([{"id":"m1","principal_id":"u-1","principal_type":"user","email":"ann@example.com","role":"owner"},
             {"id":"m2","principal_id":"svc-2","principal_type":"service","email":"","role":"member"}])"}},
       "[]",
       {{"PRINCIPAL", "EMAIL", "ROLE", "TYPE"},
        {{"u-1", "ann@example.com", "owner", "user"}, {"svc-2", "-", "member", "service"}}}},
      {"Invites",
       {{"/api/v1/invitations",
         R"([{"id":"inv-1","email":"bob@example.com","org_role":"admin","invited_by":"u-1",
              "expires_at":"2026-12-08T00:00:00Z"}])"}},
       "null",
       {{"ID", "EMAIL", "ROLE", "EXPIRES"}, {{"inv-1", "bob@example.com", "admin", "2026-12-08 03:00"}}}},
      {"Teams",
       {{"/api/v1/teams",
         R"({"teams":[
              {"id":"t1","name":"ops","members":[{"principal_id":"u-1"},{"principal_id":"u-2"}],
               "projects":[{"project_id":"p1","project_name":"shop","role":"admin"},
                           {"project_id":"p2","project_name":"blog","role":"viewer"}]},
              {"id":"t2","name":"new","members":[],"projects":null}]})"}},
       R"({"teams":[]})",
       {{"TEAM", "MEMBERS", "PROJECTS"}, {{"ops", "2", "shop (admin), blog (viewer)"}, {"new", "0", "-"}}}},
      {"Tokens",
       {{"/api/v1/tokens",
         R"([{"id":"k1","name":"ci","scope":"full","expires_at":null,"expired":false,"agent":null,
              "last_used_at":"2026-12-07T08:02:00Z"},
             {"id":"k2","name":"bot","scope":"read","expires_at":"2026-01-01T00:00:00Z","expired":true,
              "agent":"helper"},
             {"id":"k3","name":"old","scope":"read","expires_at":null,"expired":true,"agent":""}])"}},
       "[]",
       {{"ID", "NAME", "SCOPE", "AGENT", "EXPIRES", "LAST USED"},
        {{"k1", "ci", "full", "-", "never", "2026-12-07 11:02"},
         {"k2", "bot", "read", "helper", "2026-01-01 03:00 (expired)", ""},
         {"k3", "old", "read", "-", "never (expired)", ""}}}},
      {"Approvals",
       {{"/api/v1/approvals?status=pending",
         R"({"approvals":[{"id":"ap-1","agent":"helper","action":"deploy","method":"POST",
              "path":"/api/v1/projects/p1/deployments","status":"pending","requested_by":"k2",
              "created_at":"2026-12-07T08:00:00Z","expires_at":"2026-12-07T08:15:59Z"}]})"}},
       R"({"approvals":[]})",
       {{"ID", "AGENT", "ACTION", "REQUEST", "EXPIRES"},
        {{"ap-1", "helper", "deploy", "POST /api/v1/projects/p1/deployments", "2026-12-07 11:15"}}}},
      {"Audit",
       {{"/api/v1/audit?limit=200",
         R"({"entries":[
              {"action":"deploy","actor":"ann@example.com","agent":"helper","target":"web","detail":"image v2",
               "created_at":"2026-12-07T08:02:00Z"},
              {"action":"request","actor":"bob@example.com","agent":"","target":"","detail":"",
               "created_at":"2026-12-07T08:02:00+01:00"}],"total":2})"}},
       R"({"entries":[],"total":0})",
       {{"WHEN", "ACTION", "BY", "TARGET", "DETAIL"},
        {{"2026-12-07 11:02", "deploy", "ann@example.com (agent helper)", "web", "image v2"},
         {"2026-12-07 10:02", "request", "bob@example.com", "-", "-"}}}},
      {"Channels",
       {{"/api/v1/orgs/me/channels",
         R"({"channels":[
              {"id":"c1","name":"pager","kind":"webhook","enabled":true,"last_sent_at":"2026-12-07T08:02:00Z",
               "last_error":"timeout"},
              {"id":"c2","name":"quiet","kind":"slack","enabled":false}]})"}},
       R"({"channels":[]})",
       {{"NAME", "KIND", "ENABLED", "LAST SENT", "LAST ERROR"},
        {{"pager", "webhook", "true", "2026-12-07 11:02", "timeout"}, {"quiet", "slack", "false", "", "-"}}}},
  };
  return cases;
}

// Rows are wanted in the order in which the reply lists its records; none of these tables sorts
// them.
TEST_F(OrgTables, ShowEachRecordOfTheReplyAsOneRow) { expectRows(orgTables, orgCases()); }

// The empty replies differ in shape as the full ones do: a bare list, or an object around one.
// Invites gets "null" instead, which must count as no rows and not as an error.
TEST_F(OrgTables, EmptyListsGiveTheHeaderAlone) { expectHeaderAlone(orgTables, orgCases()); }

// Each organisation table here makes a single request, so refusing the first one covers its whole
// load.
TEST_F(OrgTables, FailWithTheClientsErrorUnchanged) { expectClientErrors(orgTables, orgCases()); }

}  // namespace
}  // namespace vorn::cmd
