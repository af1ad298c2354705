#include "cmd/orgs/orgs.h"

#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/money.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/families.h"
#include "cmd/shared/org_switch.h"
#include "session/org_lookup.h"

namespace vorn::cmd {

namespace {

std::unique_ptr<cli::Command> orgsListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List the orgs you belong to; * marks the one in use",
      .args = cli::noArgs(),
      .run = [deps](cli::Command& cmd, const cli::Args&) {
        auto orgs = session::listOrgs(cmd.context(), *deps->client);
        TableWriter table(cmd.out());
        table.row({" ", "NAME", "ROLE", "ID"});
        for (const auto& org : orgs) table.row({org.current ? "*" : " ", org.name, org.role, org.zitadelID});
        table.flush();
      },
  });
}

std::unique_ptr<cli::Command> orgsSwitchCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "switch <org>",
      .shortHelp = "Use another of your orgs from now on (saved in the workspace)",
      .longHelp = "Use another organisation you belong to for every following command of this\n"
                  "workspace. Give its name or id; \"vornctl orgs switch -\" goes back to the\n"
                  "login's own organisation. Works with a sign-in (vornctl login); an access token\n"
                  "belongs to one organisation.",
      .args = cli::exactArgs(1),
      .run = [deps](cli::Command& cmd, const cli::Args& args) {
        client::MyOrg org;
        if (args[0] != "-") org = session::findOrg(cmd.context(), *deps->client, args[0]);
        saveWorkspaceOrg(cmd, org);
        deps->client->setOrg(org.zitadelID);
        if (!org.name.empty()) {
          cmd.out() << fmt::format("Now using org {}.\n", text::visible(org.name));
        } else {
          cmd.out() << "Back to your login's own org.\n";
        }
      },
  });
}

// The organisation the caller acts in and its prepaid balance; nothing is
// printed before both replies are in.
void showOrg(cli::Command& cmd, const session::Deps& deps) {
  const Context& ctx = cmd.context();
  auto org = withStep("get org", [&] { return deps.client->getOrg(ctx); });
  auto balance = withStep("get balance", [&] { return deps.client->getBalance(ctx, org.id); });
  std::ostream& out = cmd.out();
  out << fmt::format("Name:     {}\n", text::visible(org.name));
  out << fmt::format("VM cap:   {}\n", org.vmCap);
  if (!balance.spendableMicroEUR) {
    out << fmt::format("Balance:  {} EUR\n", money::formatEuro(balance.microEUR));
    return;
  }
  out << fmt::format("Billing:  {}\n", text::visible(balance.billingMode));
  out << fmt::format("Paid:     {} EUR\n", money::formatEuro(balance.microEUR));
  out << fmt::format("Promo:    {} EUR\n", money::formatEuro(balance.promotionalMicroEUR));
  // An internal organisation is not charged, so what it could spend means nothing.
  if (balance.billingMode != "internal") {
    out << fmt::format("Usable:   {} EUR\n", money::formatEuro(*balance.spendableMicroEUR));
  }
}

}  // namespace

std::unique_ptr<cli::Command> orgsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "orgs",
      .shortHelp = "Show org info and prepaid balance",
      .run = [deps](cli::Command& cmd, const cli::Args&) { showOrg(cmd, *deps); },
  });
  cmd->add(orgsSetLimitsCmd(deps));
  cmd->add(orgsListCmd(deps));
  cmd->add(orgsSwitchCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
