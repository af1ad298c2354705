#include <gtest/gtest.h>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

class LedgerCmd : public SignedInCommandTest {
 protected:
  LedgerCmd() { cli_.env("TZ", "XST-5:30"); }
};

TEST_F(LedgerCmd, SendsOnlyThePageValuesAboveZeroLimitFirst) {
  struct Case {
    std::vector<std::string> flags;
    std::string target;
  } cases[] = {
      {{}, "/api/v1/balance/ledger?limit=20"},
      {{"--limit", "0"}, "/api/v1/balance/ledger"},
      {{"--limit", "-3", "--offset", "0"}, "/api/v1/balance/ledger"},
      {{"--offset", "40"}, "/api/v1/balance/ledger?limit=20&offset=40"},
      {{"--offset", "5", "--limit", "0"}, "/api/v1/balance/ledger?offset=5"},
      {{"--offset", "-5", "--limit", "50"}, "/api/v1/balance/ledger?limit=50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    FakePlatform fake;
    fake.on("GET", "/api/v1/balance/ledger").reply(200, R"({"entries": [], "total": 0})");
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"balance", "ledger"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fake.lastRequest("GET", "/api/v1/balance/ledger").target, c.target);
  }
}

TEST_F(LedgerCmd, ListsChangesInSixDecimalsAndPointsToTheNextPage) {
  fake_.on("GET", "/api/v1/balance/ledger").reply(200, R"({"total": 45, "offset": 20, "limit": 20, "entries": [
    {"delta_micro_eur": 12500000, "reason": "Top-up 12.50", "created_at": "2026-12-07T07:02:08Z"},
    {"delta_micro_eur": -34200, "reason": "", "created_at": "2026-12-07T06:00:00Z"},
    {"delta_micro_eur": 0, "reason": "Grüße\u202e\nfake row", "created_at": "not a time"}
  ]})");
  auto r = cli_.run({"balance", "ledger", "--offset", "20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATE              CHANGE (EUR)  REASON\n"
            "2026-12-07 12:32  +12.500000    Top-up 12.50\n"
            "2026-12-07 11:30  -0.034200     \n"
            "not a time        +0.000000     Grüße\\u202e\\nfake row\n"
            "\n"
            "Showing 23 of 45. Next page: --offset 23\n");
}

TEST_F(LedgerCmd, EndsWithoutAPointerOnTheLastOrAnEmptyPage) {
  const std::string entry = R"({"delta_micro_eur": -1, "reason": "vm", "created_at": "2026-12-07T07:02:08Z"})";
  struct Case {
    std::string name;
    std::string reply;
    std::string shown;
  } cases[] = {
      {"the last page", R"({"total": 41, "offset": 40, "entries": [)" + entry + "]}",
       "DATE              CHANGE (EUR)  REASON\n2026-12-07 12:32  -0.000001     vm\n"},
      {"past the end", R"({"total": 41, "offset": 60, "entries": []})", "No ledger entries yet.\n"},
      {"a null list", R"({"total": 0, "entries": null})", "No ledger entries yet.\n"},
      {"no list", R"({"total": 3})", "No ledger entries yet.\n"},
      {"an offset at the end of 32 bits", R"({"total": 3000000000, "offset": 2147483647, "entries": [)" + entry + "]}",
       "DATE              CHANGE (EUR)  REASON\n2026-12-07 12:32  -0.000001     vm\n"
       "\nShowing 2147483648 of 3000000000. Next page: --offset 2147483648\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/balance/ledger").reply(200, c.reply);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    cli.env("TZ", "XST-5:30");
    auto r = cli.run({"balance", "ledger"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.shown);
  }
}

TEST_F(LedgerCmd, AFailedOrUnreadableReplyPrintsNothing) {
  fake_.on("GET", "/api/v1/balance/ledger")
      .reply(403, R"({"error": "admin role needed"})")
      .reply(200, R"({"entries": [{"delta_micro_eur": "many"}]})");
  auto r = cli_.run({"balance", "ledger"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: get ledger: admin role needed\n");

  r = cli_.run({"balance", "ledger"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("Error: get ledger: decode response: ")) << r.err;
}

}  // namespace
}  // namespace vorn::cmd
