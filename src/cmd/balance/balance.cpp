#include "cmd/balance/balance.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/money.h"
#include "base/short_forms.h"
#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

// An organisation billed by usage instead of by prepayment.
constexpr const char* kInternalBilling = "internal";

void printBalance(std::ostream& out, const client::Org& org, const client::Balance& balance) {
  bool internal = balance.billingMode == kInternalBilling;
  out << fmt::format("Org:      {} ({})\n", text::visible(org.name), text::visible(org.id));
  if (balance.spendableMicroEUR) {
    out << fmt::format("Billing:   {}\n", text::visible(balance.billingMode));
    out << fmt::format("Paid:      {} EUR\n", money::formatEuro(balance.microEUR));
    out << fmt::format("Promotion: {} EUR\n", money::formatEuro(balance.promotionalMicroEUR));
    if (internal) {
      out << "Usage is metered; prepayment is not required.\n";
    } else {
      out << fmt::format("Spendable: {} EUR\n", money::formatEuro(*balance.spendableMicroEUR));
    }
  } else {
    out << fmt::format("Balance:  {} EUR\n", money::formatEuro(balance.microEUR));
  }
  // Decided on the micro-euros: a credit that shows as 0.00 may still be
  // just above or below zero.
  bool outOfCredit = !balance.spendableMicroEUR || *balance.spendableMicroEUR <= 0;
  if (!balance.graceUntil.empty() && !internal && outOfCredit) {
    out << fmt::format("\n\u26a0  Out of balance. Deployments stop after {}.\n",
                       text::visible(text::when(balance.graceUntil)));
    out << "   Top up with: vornctl balance topup <amount>\n";
  }
}

}  // namespace

std::unique_ptr<cli::Command> balanceCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "balance",
      .shortHelp = "Show the prepaid euro balance, history and top-up options",
      .longHelp = "Show the current prepaid balance for your org, in euros.\n"
                  "\n"
                  "Sub-commands cover the rest of billing: what the balance went on (ledger),\n"
                  "adding to it (topup) and what has been paid (payments). Rates and the top-up\n"
                  "limits are published by \"vornctl pricing\".",
      .args = cli::noArgs(),
      .run = [deps](cli::Command& cmd, const cli::Args&) {
        const Context& ctx = cmd.context();
        auto org = withStep("get org", [&] { return deps->client->getOrg(ctx); });
        auto balance = withStep("get balance", [&] { return deps->client->getBalance(ctx, org.id); });
        printBalance(cmd.out(), org, balance);
      },
  });
  cmd->add(balanceLedgerCmd(deps));
  cmd->add(balanceTopupCmd(deps));
  cmd->add(balancePaymentsCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
