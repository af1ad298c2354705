#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/money.h"
#include "client/client.h"
#include "client/errors.h"
#include "cmd/balance/balance.h"

namespace vorn::cmd {

namespace {

// The platform refuses a top-up until the organisation has billing details:
// with 428 and no approval id, or with a text that names the profile.
bool needsBillingDetails(const client::HttpStatusError& refused) {
  return refused.status() == 428 || refused.message().find("billing profile") != std::string::npos;
}

client::Checkout openCheckout(const Context& ctx, client::Client& client, const std::string& amount) {
  try {
    return client.createCheckout(ctx, amount);
  } catch (const client::HttpStatusError& refused) {
    if (needsBillingDetails(refused)) {
      throw wrapCurrentAs(
          "billing details are required before topping up.\nSet them with: vornctl billing set --help");
    }
    throw wrapCurrent("open checkout");
  } catch (...) {
    // Any other failure, an approval request included: that one keeps its
    // id for the request sent again with it.
    throw wrapCurrent("open checkout");
  }
}

}  // namespace

std::unique_ptr<cli::Command> balanceTopupCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "topup <amount>",
      .shortHelp = "Open a checkout to add euros to the balance",
      .longHelp = "Open a Mollie checkout for a top-up, in euros.\n"
                  "\n"
                  "The amount is free-form within the limits vorn-api publishes; see\n"
                  "\"vornctl pricing\". The full gross amount paid lands on the balance.",
      .example = "  vornctl balance topup 25\n  vornctl balance topup 7.50",
      .args = cli::exactArgs(1),
      .run = [deps](cli::Command& cmd, const cli::Args& args) {
        std::string amount = money::normalizeEuroAmount(args[0]);
        auto checkout = openCheckout(cmd.context(), *deps->client, amount);
        cmd.out() << fmt::format("Top-up:   {} EUR\n", text::visible(checkout.amountEUR))
                  << fmt::format("Payment:  {}\n\n", text::visible(checkout.paymentID))
                  << fmt::format("Complete the payment here:\n{}\n\n", text::visible(checkout.checkoutURL))
                  << "The balance is credited once the payment confirms. Check with: vornctl balance\n";
      },
  });
}

}  // namespace vorn::cmd
