#include "cmd/billing/billing.h"

#include <optional>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "client/client.h"
#include "client/errors.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

// The platform answers an organisation without a profile with 404 or with a
// text that says so.
bool noProfile(const client::HttpStatusError& refused) {
  return refused.status() == 404 || refused.message().find("no billing profile") != std::string::npos;
}

std::optional<client::BillingProfile> storedProfile(const Context& ctx, client::Client& client) {
  try {
    return client.getBillingProfile(ctx);
  } catch (const client::HttpStatusError& refused) {
    if (noProfile(refused)) return std::nullopt;
    throw wrapCurrent("get billing profile");
  } catch (...) {
    throw wrapCurrent("get billing profile");
  }
}

void printProfile(std::ostream& out, const client::BillingProfile& profile) {
  using text::visible;
  out << fmt::format("Type:     {}\n", visible(profile.recipientType))
      << fmt::format("Name:     {}\n", visible(profile.name))
      << fmt::format("Email:    {}\n", visible(profile.email))
      << fmt::format("Address:  {}, {} {}, {}\n", visible(profile.street), visible(profile.postalCode),
                     visible(profile.city), visible(profile.country));
  if (!profile.vatNumber.empty()) out << fmt::format("VAT no:   {}\n", visible(profile.vatNumber));
  if (profile.vatReverseCharge) {
    out << "VAT:      reverse charge (0%)\n";
  } else if (!profile.vatRate.empty()) {
    out << fmt::format("VAT:      {}%\n", visible(profile.vatRate));
  }
}

}  // namespace

std::unique_ptr<cli::Command> billingCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "billing",
      .shortHelp = "Show or set the billing details used on invoices",
      .run = [deps](cli::Command& cmd, const cli::Args&) {
        auto profile = storedProfile(cmd.context(), *deps->client);
        if (!profile) {
          cmd.out() << "No billing details set. The balance cannot be topped up until they are.\n"
                       "Set them with: vornctl billing set --help\n";
          return;
        }
        printProfile(cmd.out(), *profile);
      },
  });
  cmd->add(billingSetCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
