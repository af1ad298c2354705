/*
 * Builds the command that stores one complete billing profile through the client. The flags write
 * straight into a profile shared with the run callback, which then normalizes it, checks it, sends
 * it and prints a summary, in that order. The checks compare against the normalized spellings, so
 * they cannot run first. The summary reads the profile that came back, because the VAT outcome is
 * taken from the answer and not worked out here.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/billing/billing.h"

namespace vorn::cmd {

namespace {

// The fields that have one right spelling; the others are sent as typed.
void normalizeProfile(client::BillingProfile& profile) {
  // Lowercased before checkProfile, whose comparison is exact: "Business" is accepted as
  // "business".
  profile.recipientType = text::toLowerAscii(text::trimSpace(profile.recipientType));
  profile.country = text::toUpperAscii(text::trimSpace(profile.country));
  profile.vatNumber = text::toUpperAscii(text::trimSpace(profile.vatNumber));
}

// The first failing check ends the command before anything is sent.
void checkProfile(const client::BillingProfile& profile) {
  // Leaving out --type passes, since the flag defaults to "consumer"; an explicit empty value
  // fails.
  if (profile.recipientType != "consumer" && profile.recipientType != "business") {
    throw Error(R"(--type must be "consumer" or "business")");
  }
  // Only the length: the platform knows the codes.
  if (profile.country.size() != 2) throw Error("--country must be a two-letter ISO 3166-1 code, e.g. DE");
  // Pointers into the profile, so no text is copied. The order decides which gap is reported: with
  // email and city both empty, the error names --email.
  const std::pair<const char*, const std::string*> required[] = {
      {"--name", &profile.name},
      {"--email", &profile.email},
      {"--street", &profile.street},
      {"--postal-code", &profile.postalCode},
      {"--city", &profile.city},
  };
  for (const auto& [flag, value] : required) {
    // Trimming serves only this test: a value of blanks counts as missing, but a value with text
    // is sent with its outer blanks intact.
    if (text::trimSpace(*value).empty()) throw Error(fmt::format("{} is required", flag));
  }
}

void printSaved(std::ostream& out, const client::BillingProfile& stored) {
  out << "Billing details saved.\n";
  // Reverse charge wins over a rate if both are present; with neither, only the first line is
  // printed.
  if (stored.vatReverseCharge) {
    out << "Invoices will be issued at 0% under reverse charge.\n";
  } else if (!stored.vatRate.empty()) {
    out << fmt::format("Invoices will carry {}% VAT.\n", text::visible(stored.vatRate));
  }
}

}  // namespace

std::unique_ptr<cli::Command> billingSetCmd(session::DepsPtr deps) {
  // The flags below hold raw pointers into this object. The callback's copy of the shared pointer
  // keeps it alive after this function returns.
  auto profile = std::make_shared<client::BillingProfile>();
  auto cmd = cli::Command::make({
      .use = "set",
      .shortHelp = "Create or replace the billing details",
      .longHelp = "Create or replace the billing details used on invoices.\n"
                  "\n"
                  "Every top-up is invoiced, and the VAT depends on the country\n"
                  "and on whether the buyer is a business. A business in another EU country\n"
                  "that supplies a VAT number is invoiced at 0% under reverse charge.",
      .example = "  vornctl billing set --type business --name 'Acme GmbH' --email invoices@acme.example \\\n"
                 "    --street 'Teststr. 1' --postal-code 10115 --city Berlin \\\n"
                 "    --country DE --vat-number DE123456789",
      .run = [deps, profile](cli::Command& cmd, const cli::Args&) {
        // Changes the shared profile in place, so the values checked are the values sent.
        normalizeProfile(*profile);
        checkProfile(*profile);
        auto stored = withStep("save billing profile",
                               [&] { return deps->client->putBillingProfile(cmd.context(), *profile); });
        printSaved(cmd.out(), stored);
      },
  });
  auto& flags = cmd->flags();
  flags.addText("type", 0, &profile->recipientType, "consumer", R"("consumer" or "business")");
  flags.addText("name", 0, &profile->name, "", "name or company");
  flags.addText("email", 0, &profile->email, "", "address invoices are sent to");
  flags.addText("street", 0, &profile->street, "", "street and number");
  flags.addText("postal-code", 0, &profile->postalCode, "", "postal code");
  flags.addText("city", 0, &profile->city, "", "city");
  flags.addText("country", 0, &profile->country, "", "ISO 3166-1 alpha-2 country code, e.g. DE");
  // checkProfile does not look at this field or the next one, so either may stay empty.
  flags.addText("vat-number", 0, &profile->vatNumber, "", "EU VAT number (business only; enables reverse charge)");
  flags.addText("organization-number", 0, &profile->organizationNumber, "", "company register number");
  return cmd;
}

}  // namespace vorn::cmd
