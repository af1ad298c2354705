#include <gtest/gtest.h>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

class PaymentsCmd : public SignedInCommandTest {
 protected:
  PaymentsCmd() { cli_.env("TZ", "XST-5:30"); }
};

TEST_F(PaymentsCmd, ListsPaymentsWithDashesForWhatIsMissing) {
  fake_.on("GET", "/api/v1/payments").reply(200, R"({"payments": [
    {"id": "p1", "mollie_id": "tr_abc", "amount_eur": "25.00", "status": "paid", "invoice_number": "VRN-2026-0001",
     "checkout_url": "https://pay.example/1", "created_at": "2026-12-07T07:02:08Z"},
    {"id": "p2", "mollie_id": "", "amount_eur": "", "status": "open", "created_at": "2026-12-08T00:00:00Z"},
    {"id": "p3", "mollie_id": "tr_\u001b[31m", "status": "failed\nrow", "created_at": ""}
  ]})");
  auto r = cli_.run({"balance", "payments"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "DATE              STATUS       AMOUNT (EUR)  INVOICE        PAYMENT\n"
            "2026-12-07 12:32  paid         25.00         VRN-2026-0001  tr_abc\n"
            "2026-12-08 05:30  open         -             -              \n"
            "                  failed\\nrow  -             -              tr_\\x1b[31m\n");
}

TEST_F(PaymentsCmd, SaysSoWhenThereAreNoneOrTheListFails) {
  fake_.on("GET", "/api/v1/payments")
      .reply(200, R"({"payments": []})")
      .reply(200, R"({"payments": null})")
      .reply(200, R"({})")
      .reply(503, "");
  for (int i = 0; i < 3; ++i) {
    auto r = cli_.run({"balance", "payments"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No payments yet.\n");
  }
  auto r = cli_.run({"balance", "payments"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: list payments: server returned HTTP 503\n");
}

}  // namespace
}  // namespace vorn::cmd
