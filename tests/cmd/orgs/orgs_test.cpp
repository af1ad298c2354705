/*
 * Checks the organisation summary and how text from the platform is printed. The summary takes two
 * requests in order: the organisation's own record gives the id, and the id goes into the path of
 * the balance request. Output waits until both replies are in. The last test runs tables and
 * errors of several commands on names with control characters, because they must all print them
 * the same way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

// The organisation's id holds a slash: it must stay one path segment.
constexpr const char* kOrg = R"({"ID": "o/1", "Name": "Acme\u001b[2J", "VmCap": 12})";
// The slash in "o/1" has to be sent as %2F; unescaped it would split the id into two segments and
// miss this route.
const std::string kBalancePath = "/api/v1/orgs/o%2F1/balance";

// Amounts are in millionths of a euro, so 10000 make a cent and 12345678 prints as 12.35. Halves
// round away from zero: -5000 becomes -0.01, while -4999 becomes 0.00 and must not keep a minus
// sign. A null spendable credit reduces the output to the balance line, and internal billing
// leaves out the usable amount even though the reply has one.
TEST(OrgsInfo, ShowsTheBalanceLinesTheBillingModeCallsFor) {
  struct Case {
    const char* name;
    std::string balance;
    std::string lines;
  } cases[] = {
      {"no spendable credit: the balance alone", R"({"balance_micro_eur": 12345678, "billing_mode": "prepaid",
          "promotional_credit_micro_eur": 5000000, "spendable_credit_micro_eur": null})",
       "Balance:  12.35 EUR\n"},
      {"internal: nothing usable to show", R"({"balance_micro_eur": 0, "billing_mode": "internal",
          "promotional_credit_micro_eur": 0, "spendable_credit_micro_eur": 7000000})",
       "Billing:  internal\nPaid:     0.00 EUR\nPromo:    0.00 EUR\n"},
      {"less than half a cent owed rounds to zero", R"({"balance_micro_eur": -4999, "billing_mode": "prepaid",
          "promotional_credit_micro_eur": 2500000, "spendable_credit_micro_eur": -4999})",
       "Billing:  prepaid\nPaid:     0.00 EUR\nPromo:    2.50 EUR\nUsable:   0.00 EUR\n"},
      {"half a cent owed is a cent", R"({"balance_micro_eur": -5000, "billing_mode": "prepaid",
          "promotional_credit_micro_eur": 0, "spendable_credit_micro_eur": -5000})",
       "Billing:  prepaid\nPaid:     -0.01 EUR\nPromo:    0.00 EUR\nUsable:   -0.01 EUR\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/orgs/me").reply(200, kOrg);
    fake.on("GET", kBalancePath).reply(200, c.balance);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    // Extra words are ignored.
    auto r = cli.run({"orgs", "extra"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Name:     Acme\\x1b[2J\nVM cap:   12\n" + c.lines);
  }
}

// In the second case the organisation's name is already known when the balance fails, and still
// nothing may be printed: half a summary could be taken for a whole one.
TEST(OrgsInfo, PrintsNothingUnlessBothRepliesAreIn) {
  struct Case {
    int orgStatus;
    int balanceStatus;
    std::string err;
  } cases[] = {
      {403, 200, "Error: get org: denied\n"},
      {200, 403, "Error: get balance: denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    FakePlatform fake;
    fake.on("GET", "/api/v1/orgs/me").reply(c.orgStatus, c.orgStatus == 200 ? kOrg : R"({"error": "denied"})");
    // Optional because a refused first request leaves no id to ask the balance for.
    fake.on("GET", kBalancePath).reply(c.balanceStatus, R"({"error": "denied"})").optional();
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"orgs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// Names the platform sends back are shown, never obeyed: an OSC 52 sequence
// (which writes the clipboard) or a line feed in a name must not reach the
// terminal as such, nor add a table row.
TEST(HostileNames, ArePrintedVisiblyInTablesLinesAndErrors) {
  // Column widths are measured on the escaped text: the first name takes 22 characters once ESC
  // and BEL are written out, and the role column starts two further on. The direction override
  // U+202E is escaped as well, since it could reorder the text around it. The ID column shows
  // zitadel_id, not id.
  struct Case {
    std::vector<std::string> args;
    std::string route;
    std::string reply;
    int status;
    std::string want;
  } cases[] = {
      {{"orgs", "list"},
       "/api/v1/orgs/mine",
       R"({"orgs": [{"id": "a1", "zitadel_id": "z1", "name": "Acme\u001b]52;c;aGk=\u0007", "role": "owner",
          "current": true}, {"id": "b1", "zitadel_id": "z2", "name": "Beta\nEvil\tRow", "role": "member"}]})",
       0,
       "   NAME                    ROLE    ID\n"
       "*  Acme\\x1b]52;c;aGk=\\x07  owner   z1\n"
       "   Beta\\nEvil\\tRow         member  z2\n"},
      {{"db", "list", "--project", "shop"},
       "/api/v1/projects/p1/deployments",
       R"([{"app_name": "shop-db\u001b]52;c;aGk=\u0007\nfake  row", "status": "running\u202e",
           "labels": {"vorn-managed-db": "postgres"}}])",
       0,
       "DATABASE                              ENGINE    FOR APP  STATUS         IMAGE\n"
       "shop-db\\x1b]52;c;aGk=\\x07\\nfake  row  postgres  -        running\\u202e  \n"},
      {{"db", "list", "--project", "shop"},
       "/api/v1/projects/p1/deployments",
       R"({"error": "denied\u001b[2J\nError: fake"})",
       1,
       "Error: list deployments: denied\\x1b[2J\\nError: fake\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    FakePlatform fake;
    // Optional because "orgs list" needs no project, while the database commands look one up.
    SignedInCommandTest::serveProjects(fake).optional();
    fake.on("GET", c.route).reply(c.status == 0 ? 200 : 403, c.reply);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    // Failures print to standard error, so the text to check depends on the expected status.
    std::string shown = c.status == 0 ? r.out : r.err;
    EXPECT_EQ(shown, c.want);
    // Looks for the raw ESC and BEL bytes themselves. Line feeds are left out of this check
    // because the output has its own at the end of each row.
    for (char control : {'\x1b', '\x07'}) EXPECT_EQ(std::count(shown.begin(), shown.end(), control), 0);
  }
}

}  // namespace
}  // namespace vorn::cmd
