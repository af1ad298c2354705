#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/closed_port.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

constexpr const char* kBillingDetailsNeeded =
    "Error: billing details are required before topping up.\nSet them with: vornctl billing set --help\n";

TEST(TopupCmd, SendsTheAmountWithTwoDecimalsAndPrintsTheCheckout) {
  for (auto [typed, sent] : {std::pair{"25", "25.00"}, {" 7.5 ", "7.50"}, {"007.1", "007.10"}, {"0", "0.00"}}) {
    SCOPED_TRACE(typed);
    FakePlatform fake;
    fake.on("POST", "/api/v1/payments/checkout")
        .reply(200, fmt::format(R"({{"payment_id": "tr_1", "amount_eur": "{}",
                                    "checkout_url": "https://pay.example/tr_1\u001b]8;;x\u0007"}})",
                                sent));
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"balance", "topup", typed});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fake.lastRequest("POST", "/api/v1/payments/checkout").body,
              fmt::format(R"({{"amount_eur":"{}"}})", sent));
    EXPECT_EQ(r.out, fmt::format("Top-up:   {} EUR\n"
                                 "Payment:  tr_1\n\n"
                                 "Complete the payment here:\nhttps://pay.example/tr_1\\x1b]8;;x\\x07\n\n"
                                 "The balance is credited once the payment confirms. Check with: vornctl balance\n",
                                 sent));
  }
}

class TopupRefused : public SignedInCommandTest {};

TEST_F(TopupRefused, BadAmountsAndArgumentCountsSendNothing) {
  for (const char* typed : {"7.", ".5", "7.505", "7,50", "-5", "+5", "1.2.3", "1 000", "", "  "}) {
    auto r = cli_.run({"balance", "topup", "--", typed});
    EXPECT_EQ(r.status, 1) << typed;
    EXPECT_TRUE(r.err.ends_with(" must be a positive euro amount with at most two decimals, e.g. 25.00\n")) << r.err;
  }
  EXPECT_EQ(cli_.run({"balance", "topup", " 7.505 "}).err,
            "Error: amount \"7.505\" must be a positive euro amount with at most two decimals, e.g. 25.00\n");
  EXPECT_EQ(cli_.run({"balance", "topup"}).status, 1);
  EXPECT_EQ(cli_.run({"balance", "topup", "5", "6"}).status, 1);
  EXPECT_TRUE(fake_.requests().empty());
}

// Which refusals ask for billing details is decided on the status and the
// platform's text, never on digits elsewhere; an approval request keeps its id.
TEST_F(TopupRefused, AsksForBillingDetailsOnlyWhenThePlatformDoes) {
  struct Case {
    int status;
    std::string body;
    std::string err;
  } cases[] = {
      {428, "", kBillingDetailsNeeded},
      {428, R"({"error": "checkout blocked"})", kBillingDetailsNeeded},
      {400, R"({"error": "org has no billing profile"})", kBillingDetailsNeeded},
      {428, R"({"approval_id": "ap-7", "action": "billing profile 428"})",
       "Error: open checkout: a person has to approve this first (approval ap-7, action billing profile 428). Ask an "
       "owner or admin to approve it in the platform under Organisation, Agents (or with 'vornctl approvals approve "
       "ap-7'), then send the same request again with this approval: vornctl --approval ap-7, or the MCP tool's "
       "approval_id\n"},
      {422, R"({"error": "amount below the minimum of 5.00"})",
       "Error: open checkout: amount below the minimum of 5.00\n"},
      {502, R"({"error": "payment provider answered 428"})", "Error: open checkout: payment provider answered 428\n"},
      {500, "", "Error: open checkout: server returned HTTP 500\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    FakePlatform fake;
    fake.on("POST", "/api/v1/payments/checkout").reply(c.status, c.body);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"balance", "topup", "10"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(TopupRefused, AFailedConnectionIsReportedAsSuch) {
  int port = testing::closedPortWith("428");
  cli_.env("VORN_API_URL", fmt::format("http://127.0.0.1:{}", port));
  auto r = cli_.run({"balance", "topup", "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("Error: open checkout: request POST /api/v1/payments/checkout: ")) << r.err;
  EXPECT_NE(r.err.find(std::to_string(port)), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vorn::cmd
