#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/closed_port.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

constexpr const char* kNoDetails =
    "No billing details set. The balance cannot be topped up until they are.\n"
    "Set them with: vornctl billing set --help\n";

TEST(BillingCmd, ShowsTheProfileWithTheVatLineThePlatformWorkedOut) {
  const std::string head =
      "Type:     business\nName:     Acme GmbH\nEmail:    invoices@acme.example\n"
      "Address:  Teststr. 1, 10115 Berlin, DE\n";
  const std::string profile =
      R"("recipient_type": "business", "name": "Acme GmbH", "email": "invoices@acme.example",
         "street": "Teststr. 1", "postal_code": "10115", "city": "Berlin", "country": "DE",
         "organization_number": "HRB 1")";
  struct Case {
    std::string name;
    std::string more;  // further keys of the reply
    std::string shown;  // after the address
  } cases[] = {
      {"a rate", R"("vat_number": "DE123456789", "vat_rate": "19")", "VAT no:   DE123456789\nVAT:      19%\n"},
      {"reverse charge whatever the rate", R"("vat_number": "FR1", "vat_rate": "19", "vat_reverse_charge": true)",
       "VAT no:   FR1\nVAT:      reverse charge (0%)\n"},
      {"neither", R"("vat_number": "", "vat_rate": "")", ""},
      {"a rate without a number", R"("vat_rate": "7.7")", "VAT:      7.7%\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/billing/profile").reply(200, "{" + profile + ", " + c.more + "}");
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"billing"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, head + c.shown);
  }
}

// A missing profile is told by the reply's status or the platform's text,
// never by digits that happen to stand in another failure's message.
TEST(BillingCmd, TellsAMissingProfileFromOtherFailures) {
  struct Case {
    int status;
    std::string body;
    int exit;
    std::string out;
    std::string err;
  } cases[] = {
      {404, "", 0, kNoDetails, ""},
      {404, R"({"error": "not found"})", 0, kNoDetails, ""},
      {400, R"({"error": "org has no billing profile"})", 0, kNoDetails, ""},
      {400, R"({"error": "No billing profile"})", 1, "", "Error: get billing profile: No billing profile\n"},
      {500, R"({"error": "column 404 missing"})", 1, "", "Error: get billing profile: column 404 missing\n"},
      {502, "", 1, "", "Error: get billing profile: server returned HTTP 502\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    FakePlatform fake;
    fake.on("GET", "/api/v1/billing/profile").reply(c.status, c.body);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"billing"});
    EXPECT_EQ(r.status, c.exit);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(BillingCmd, AFailedConnectionIsReportedAsSuch) {
  int port = testing::closedPortWith("404");
  CliRunner cli;
  cli.env("VORN_API_URL", fmt::format("http://127.0.0.1:{}", port)).env("VORN_TOKEN", "t");
  auto r = cli.run({"billing"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("Error: get billing profile: request GET /api/v1/billing/profile: ")) << r.err;
  EXPECT_NE(r.err.find(std::to_string(port)), std::string::npos) << r.err;
}

TEST(BillingCmd, ShowsPlatformTextsVisibly) {
  FakePlatform fake;
  fake.on("GET", "/api/v1/billing/profile")
      .reply(200, R"({"recipient_type": "consumer", "name": "Ana\u001b]0;x\u0007", "email": "a@b.example\nVAT: 0%",
                      "street": "S", "postal_code": "1", "city": "C\u202e", "country": "DE", "vat_rate": "19\r"})");
  CliRunner cli;
  SignedInCommandTest::signIn(cli, fake);
  auto r = cli.run({"billing"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Type:     consumer\nName:     Ana\\x1b]0;x\\x07\nEmail:    a@b.example\\nVAT: 0%\n"
            "Address:  S, 1 C\\u202e, DE\nVAT:      19\\r%\n");
}

}  // namespace
}  // namespace vorn::cmd
