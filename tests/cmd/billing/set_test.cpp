#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::SignedInCommandTest;

// A complete set of the flags that must not be blank.
const std::vector<std::string> kAddress = {"--name",        "Ana",   "--email", "ana@example.com", "--street",
                                           "Hauptstr. 2",   "--postal-code", "10115", "--city", "Berlin"};

class BillingSetCmd : public SignedInCommandTest {
 protected:
  testing::CliResult set(std::vector<std::string> flags) {
    flags.insert(flags.begin(), {"billing", "set"});
    return cli_.run(flags);
  }
};

TEST_F(BillingSetCmd, ChecksTypeThenCountryThenEachRequiredFieldBeforeSending) {
  auto without = [](const std::string& flag) {
    std::vector<std::string> flags = {"--country", "DE"};
    for (size_t i = 0; i < kAddress.size(); i += 2) {
      if (kAddress[i] != flag) flags.insert(flags.end(), {kAddress[i], kAddress[i + 1]});
    }
    return flags;
  };
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{}, "--country must be a two-letter ISO 3166-1 code, e.g. DE"},
      {{"--country", "de"}, "--name is required"},
      {{"--type", "company"}, "--type must be \"consumer\" or \"business\""},
      {{"--type", "", "--country", "DE"}, "--type must be \"consumer\" or \"business\""},
      {{"--country", "DEU"}, "--country must be a two-letter ISO 3166-1 code, e.g. DE"},
      {{"--country", "D"}, "--country must be a two-letter ISO 3166-1 code, e.g. DE"},
      {{"--country", "Ü"}, "--name is required"},  // two bytes
      {{"--country", "DE", "--name", " \t "}, "--name is required"},
      {{"--country", "DE", "--email", "a@b.example"}, "--name is required"},
      {without("--email"), "--email is required"},
      {without("--street"), "--street is required"},
      {without("--postal-code"), "--postal-code is required"},
      {without("--city"), "--city is required"},
  };
  for (const auto& c : cases) {
    auto r = set(c.flags);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, "Error: " + c.err + "\n");
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(BillingSetCmd, SendsTheWholeRecordCleanedWhereItHasOneSpelling) {
  fake_.on("PUT", "/api/v1/billing/profile").reply(200, R"({"vat_rate": "0", "vat_reverse_charge": true})");
  std::vector<std::string> flags = {"--type", " Business ", "--country", " de ", "--vat-number", " de123456789 ",
                                    "--name", " Acme GmbH ", "--organization-number", " HRB 1 "};
  flags.insert(flags.end(), kAddress.begin() + 2, kAddress.end());
  auto r = set(flags);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Billing details saved.\nInvoices will be issued at 0% under reverse charge.\n");
  EXPECT_EQ(fake_.lastRequest("PUT", "/api/v1/billing/profile").body,
            R"({"recipient_type":"business","name":" Acme GmbH ","email":"ana@example.com","street":"Hauptstr. 2",)"
            R"("postal_code":"10115","city":"Berlin","country":"DE","vat_number":"DE123456789",)"
            R"("organization_number":" HRB 1 "})");
}

TEST_F(BillingSetCmd, TellsTheVatRateThePlatformWorkedOut) {
  fake_.on("PUT", "/api/v1/billing/profile")
      .reply(200, R"({"vat_rate": "19"})")
      .reply(200, R"({})")
      .reply(422, R"({"error": "invalid VAT number"})");
  std::vector<std::string> flags = {"--country", "12", "--vat-number", "x1"};
  flags.insert(flags.end(), kAddress.begin(), kAddress.end());

  auto r = set(flags);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Billing details saved.\nInvoices will carry 19% VAT.\n");
  auto sent = nlohmann::json::parse(fake_.lastRequest("PUT", "/api/v1/billing/profile").body);
  EXPECT_EQ(sent["recipient_type"], "consumer");
  EXPECT_EQ(sent["country"], "12");
  EXPECT_EQ(sent["vat_number"], "X1");

  r = set(flags);
  EXPECT_EQ(r.out, "Billing details saved.\n");

  r = set(flags);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: save billing profile: invalid VAT number\n");
}

}  // namespace
}  // namespace vorn::cmd
