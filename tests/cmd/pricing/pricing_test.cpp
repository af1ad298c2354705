/*
 * Runs the pricing command against a fake price list and checks the printed table, the error text
 * and that extra arguments are refused.
 */
#include <gtest/gtest.h>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::SignedInCommandTest;

class PricingCmd : public SignedInCommandTest {};

// The platform sends millionths of a euro: 12000 becomes 0.012000 and 5000000 becomes 5.00. The
// disk rate of 137 shows why rates need six decimals, as two would print 0.00.
TEST_F(PricingCmd, ShowsRatesInSixDecimalsAndTopUpLimitsInTwo) {
  fake_.on("GET", "/api/v1/pricing")
      .reply(200, R"({"vcpu_hour_micro_eur": 12000, "gb_ram_hour_micro_eur": 1500, "gb_disk_hour_micro_eur": 137,
                      "min_topup_micro_eur": 5000000, "max_topup_micro_eur": 1000000000})");
  auto r = cli_.run({"pricing"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "RESOURCE        RATE (EUR)  PER\n"
            "vCPU            0.012000    hour, per replica\n"
            "RAM             0.001500    GB-hour, per replica\n"
            "Volume storage  0.000137    GB-hour\n"
            "\n"
            "Top-up:   5.00 to 1000.00 EUR per payment\n"
            "          vornctl balance topup <amount>\n");
}

TEST_F(PricingCmd, FailsWithTheStepAndTakesNoArguments) {
  fake_.on("GET", "/api/v1/pricing").reply(503, R"({"error": "maintenance"})");
  auto r = cli_.run({"pricing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: get pricing: maintenance\n");

  // The extra argument is refused before any request, so the count stays at the one from the first
  // run.
  EXPECT_EQ(cli_.run({"pricing", "now"}).status, 1);
  EXPECT_EQ(fake_.requests().size(), 1u);
}

}  // namespace
}  // namespace vorn::cmd
