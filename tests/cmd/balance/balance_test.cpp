#include <gtest/gtest.h>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

constexpr const char* kAcmeOrg = R"({"ID": "org-1", "ZitadelID": "z1", "Name": "Acme"})";

// Balance replies and what they show; time stamps in a zone 5:30 ahead.
TEST(BalanceCmd, ShowsThePaidBalanceOrTheCreditsAndWarnsWhenOutOfCredit) {
  const std::string warning =
      "\n⚠  Out of balance. Deployments stop after 2026-12-20 05:30.\n"
      "   Top up with: vornctl balance topup <amount>\n";
  struct Case {
    std::string name;
    std::string reply;
    std::string shown;  // after the Org line
  } cases[] = {
      {"no spendable credit given", R"({"balance_micro_eur": 1235000, "billing_mode": "prepaid"})",
       "Balance:  1.24 EUR\n"},
      {"a null spendable credit is not given either",
       R"({"balance_micro_eur": -5000, "spendable_credit_micro_eur": null, "grace_until": "2026-12-20T00:00:00Z"})",
       "Balance:  -0.01 EUR\n" + warning},
      {"a spendable credit of 0 is given",
       R"({"balance_micro_eur": 0, "billing_mode": "prepaid", "promotional_credit_micro_eur": 2500000,
           "spendable_credit_micro_eur": 0})",
       "Billing:   prepaid\nPaid:      0.00 EUR\nPromotion: 2.50 EUR\nSpendable: 0.00 EUR\n"},
      {"just below zero shows 0.00 and warns",
       R"({"balance_micro_eur": -4999, "spendable_credit_micro_eur": -4999, "grace_until": "2026-12-20T00:00:00Z"})",
       "Billing:   \nPaid:      0.00 EUR\nPromotion: 0.00 EUR\nSpendable: 0.00 EUR\n" + warning},
      {"just above zero shows 0.00 and does not warn",
       R"({"balance_micro_eur": 1, "spendable_credit_micro_eur": 1, "grace_until": "2026-12-20T00:00:00Z"})",
       "Billing:   \nPaid:      0.00 EUR\nPromotion: 0.00 EUR\nSpendable: 0.00 EUR\n"},
      {"metered organisations never warn",
       R"({"balance_micro_eur": -90000000, "billing_mode": "internal", "spendable_credit_micro_eur": -90000000,
           "grace_until": "2026-12-20T00:00:00Z"})",
       "Billing:   internal\nPaid:      -90.00 EUR\nPromotion: 0.00 EUR\n"
       "Usage is metered; prepayment is not required.\n"},
      {"the mode is matched by case",
       R"({"billing_mode": "Internal", "spendable_credit_micro_eur": 0, "grace_until": "soon"})",
       "Billing:   Internal\nPaid:      0.00 EUR\nPromotion: 0.00 EUR\nSpendable: 0.00 EUR\n"
       "\n⚠  Out of balance. Deployments stop after soon.\n   Top up with: vornctl balance topup <amount>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/orgs/me").reply(200, kAcmeOrg);
    fake.on("GET", "/api/v1/orgs/org-1/balance").reply(200, c.reply);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    cli.env("TZ", "XST-5:30");
    auto r = cli.run({"balance"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Org:      Acme (org-1)\n" + c.shown);
  }
}

class BalanceRun : public SignedInCommandTest {};

TEST_F(BalanceRun, PrintsNothingAndSaysWhichStepFailed) {
  fake_.on("GET", "/api/v1/orgs/me").reply(500, R"({"error": "database down"})").reply(200, kAcmeOrg);
  fake_.on("GET", "/api/v1/orgs/org-1/balance").reply(403, R"({"error": "admin role needed"})");

  auto r = cli_.run({"balance"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: get org: database down\n");
  EXPECT_TRUE(fake_.requests("GET", "/api/v1/orgs/org-1/balance").empty());

  r = cli_.run({"balance"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: get balance: admin role needed\n");

  r = cli_.run({"balance", "now"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(fake_.requests().size(), 3u);
}

TEST_F(BalanceRun, ShowsPlatformTextsVisibly) {
  fake_.on("GET", "/api/v1/orgs/me").reply(200, R"({"ID": "org-1", "Name": "Acme\u001b[2J\nOrg:      Evil"})");
  fake_.on("GET", "/api/v1/orgs/org-1/balance")
      .reply(200, R"({"billing_mode": "pre\u0007paid", "spendable_credit_micro_eur": 0, "grace_until": "x\ny"})");
  auto r = cli_.run({"balance"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Org:      Acme\\x1b[2J\\nOrg:      Evil (org-1)\n"
            "Billing:   pre\\x07paid\nPaid:      0.00 EUR\nPromotion: 0.00 EUR\nSpendable: 0.00 EUR\n"
            "\n⚠  Out of balance. Deployments stop after x\\ny.\n   Top up with: vornctl balance topup <amount>\n");
}

}  // namespace
}  // namespace vorn::cmd
