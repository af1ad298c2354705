#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/agents/agents.h"

namespace vorn::cmd {

namespace {

struct BudgetOptions {
  double daily = 0;
  int64_t maxVMs = 0;
};

std::string euros(double amount) { return fmt::format("{:.2f} EUR", amount); }

std::unique_ptr<cli::Command> agentsBudgetListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List the agent budgets with today's spend",
      .args = cli::noArgs(),
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            auto budgets = withStep("list agent budgets", [&] {
              return deps->client->listAgentBudgets(cmd.context());
            });
            if (budgets.empty()) {
              cmd.out() << "No agent budgets. Set one with: vornctl agents budget set NAME --daily 5\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"AGENT", "SPENT TODAY", "DAILY LIMIT", "RUNNING VMS", "MAX VMS"});
            for (const auto& budget : budgets) {
              table.row({budget.agent, euros(budget.spentTodayEUR),
                         budget.dailyLimitEUR ? euros(*budget.dailyLimitEUR) : "-", std::to_string(budget.runningVMs),
                         budget.maxVMs ? std::to_string(*budget.maxVMs) : "-"});
            }
            table.flush();
          },
  });
}

// The limits to send: a flag not given is null, so the platform drops that
// limit. Refuses limits that make no sense before anything is sent.
std::pair<std::optional<double>, std::optional<int64_t>> givenLimits(const cli::Command& cmd,
                                                                      const BudgetOptions& opts) {
  std::optional<double> daily;
  std::optional<int64_t> maxVMs;
  if (cmd.flagChanged("daily")) daily = opts.daily;
  if (cmd.flagChanged("max-vms")) maxVMs = opts.maxVMs;
  // "inf" and "nan" parse as numbers; neither is a limit.
  if (daily && !(std::isfinite(*daily) && *daily > 0)) throw Error("--daily must be above 0");
  if (maxVMs && *maxVMs < 0) throw Error("--max-vms cannot be negative");
  if (!daily && !maxVMs) throw Error("set --daily, --max-vms or both");
  return {daily, maxVMs};
}

std::unique_ptr<cli::Command> agentsBudgetSetCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<BudgetOptions>();
  auto cmd = cli::Command::make({
      .use = "set <agent> [--daily EUR] [--max-vms N]",
      .shortHelp = "Set an agent's daily limit, VM limit or both",
      .longHelp = "Set an agent's daily limit, VM limit or both. A limit left out is removed:\n"
                  "the command sets the whole budget, not one field of it.",
      .example = "  vornctl agents budget set claude-code --daily 5 --max-vms 2\n"
                 "  vornctl agents budget set cursor --max-vms 1",
      .args = cli::exactArgs(1),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args& args) {
            auto [daily, maxVMs] = givenLimits(cmd, *opts);
            auto stored = withStep("set agent budget", [&] {
              return deps->client->setAgentBudget(cmd.context(), args[0], daily, maxVMs);
            });
            cmd.out() << fmt::format(
                "Agent {}: {}, {}.\n", text::visible(stored.agent),
                stored.dailyLimitEUR ? fmt::format("{:.2f} EUR a day", *stored.dailyLimitEUR) : "no daily limit",
                stored.maxVMs ? fmt::format("at most {} VMs", *stored.maxVMs) : "no VM limit");
          },
  });
  cmd->flags().addNumber("daily", 0, &opts->daily, 0, "Limit in EUR per day (UTC)");
  cmd->flags().addInt64("max-vms", 0, &opts->maxVMs, 0, "Most VMs the agent may run at once (0: none)");
  return cmd;
}

std::unique_ptr<cli::Command> agentsBudgetRmCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "rm <agent>",
      .shortHelp = "Remove an agent's budget",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            withStep("remove agent budget", [&] { deps->client->deleteAgentBudget(cmd.context(), args[0]); });
            cmd.out() << fmt::format("Agent {} has no budget any more.\n", text::visible(args[0]));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> agentsBudgetCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "budget",
      .shortHelp = "What an agent may spend in a day and how many VMs it may run",
      .longHelp = "What an agent may spend in a day (UTC) and how many VMs it may run at once.\n"
                  "\n"
                  "At its VM limit an agent cannot start another VM. Once it has spent its day,\n"
                  "new VMs are refused and the ones it runs are stopped (their data stays). Only\n"
                  "an owner or admin sets budgets, and never with an agent token.",
  });
  group->add(agentsBudgetListCmd(deps));
  group->add(agentsBudgetSetCmd(deps));
  group->add(agentsBudgetRmCmd(deps));
  return group;
}

}  // namespace vorn::cmd
