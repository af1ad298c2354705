#include <gtest/gtest.h>

#include <algorithm>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

// Names the platform sends back are shown, never obeyed: an OSC 52 sequence
// (which writes the clipboard) or a line feed in a name must not reach the
// terminal as such, nor add a table row.
TEST(HostileNames, ArePrintedVisiblyInTablesLinesAndErrors) {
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
    SignedInCommandTest::serveProjects(fake).optional();
    fake.on("GET", c.route).reply(c.status == 0 ? 200 : 403, c.reply);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::string shown = c.status == 0 ? r.out : r.err;
    EXPECT_EQ(shown, c.want);
    for (char control : {'\x1b', '\x07'}) EXPECT_EQ(std::count(shown.begin(), shown.end(), control), 0);
  }
}

}  // namespace
}  // namespace vorn::cmd
