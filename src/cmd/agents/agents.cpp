#include "cmd/agents/agents.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

std::unique_ptr<cli::Command> agentsKillCmd(session::DepsPtr deps) {
  auto yes = std::make_shared<bool>(false);
  auto cmd = cli::Command::make({
      .use = "kill <agent> [--yes]",
      .shortHelp = "Emergency stop: revoke every token of an agent and stop its VMs",
      .longHelp = "Emergency stop for one AI agent of your organisation.\n"
                  "\n"
                  "Every token of the agent stops working at once, whoever in the organisation\n"
                  "handed it out, and every VM the agent created is stopped. Stopped, not\n"
                  "deleted: disks and data stay and a person can start the VMs again. Only an\n"
                  "owner or admin can do this, and not with an agent token.",
      .example = "  vornctl agents kill claude-code\n"
                 "  vornctl agents kill claude-code --yes",
      .args = cli::exactArgs(1),
      .run =
          [deps, yes](cli::Command& cmd, const cli::Args& args) {
            const std::string& agent = args[0];
            std::string question =
                fmt::format("Revoke every token of agent {} and stop all of its VMs?", text::visible(agent));
            if (!confirmDestructive(cmd.context(), cmd, *yes, "kill", question)) return;
            auto killed = withStep("kill agent", [&] { return deps->client->killAgent(cmd.context(), agent); });
            cmd.out() << fmt::format("Agent {} stopped: {} tokens revoked, {} VMs stopped.\n",
                                     text::visible(killed.agent), killed.revokedTokens, killed.stoppedVMs);
          },
  });
  cmd->flags().addToggle("yes", 'y', yes.get(), false, "Skip the confirmation (for scripts)");
  return cmd;
}

std::unique_ptr<cli::Command> agentsApprovalCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "approval NAME on|off",
      .shortHelp = "Require a person for the agent's deploy, rollback, stop and deletes",
      .args = cli::exactArgs(2),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const std::string& agent = args[0];
            const std::string& setting = args[1];
            if (setting != "on" && setting != "off") {
              throw Error(fmt::format("say on or off, not {}", text::quoted(setting)));
            }
            auto approvals = setting == "on" ? client::Approvals::required : client::Approvals::notRequired;
            withStep("set approval", [&] { deps->client->setAgentApproval(cmd.context(), agent, approvals); });
            if (approvals == client::Approvals::required) {
              cmd.out() << fmt::format("{} now asks a person before deploy, promote, rollback, stop and deletes.\n",
                                       text::visible(agent));
            } else {
              cmd.out() << fmt::format("{} no longer asks first.\n", text::visible(agent));
            }
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> agentsCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "agents",
      .shortHelp = "Set limits for the AI agents of your organisation",
      .longHelp = "Set limits for the AI agents of your organisation.\n"
                  "\n"
                  "An agent is named by its agent tokens (vornctl tokens create --agent NAME).\n"
                  "What the agent's tokens create counts as the agent's.\n"
                  "\n"
                  "vornctl agents kill NAME is the emergency stop: every token of the agent stops\n"
                  "working and every VM it created is stopped.\n"
                  "\n"
                  "vornctl agents approval NAME on makes its deploy, promote, rollback, stop and\n"
                  "deletes wait for a person (vornctl approvals).",
  });
  group->add(agentsBudgetCmd(deps));
  group->add(agentsKillCmd(deps));
  group->add(agentsApprovalCmd(deps));
  return group;
}

}  // namespace vorn::cmd
