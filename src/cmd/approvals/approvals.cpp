#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/local_time.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

// Agent, action, method and path are whatever the agent's own request held:
// every value shown here goes through text::visible, so none of them can
// steer the terminal or pass for another request to the person who decides.

std::unique_ptr<cli::Command> approvalsListCmd(session::DepsPtr deps) {
  auto status = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "list",
      .shortHelp = "List the requests that wait (or, with --status, others)",
      .args = cli::noArgs(),
      .run =
          [deps, status](cli::Command& cmd, const cli::Args&) {
            auto approvals = withStep("list approvals", [&] {
              return deps->client->listApprovals(cmd.context(), *status);
            });
            if (approvals.empty()) {
              cmd.out() << "Nothing waits for approval.\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"ID", "AGENT", "ACTION", "REQUEST", "STATUS", "EXPIRES"});
            for (const auto& approval : approvals) {
              table.row({approval.id, approval.agent, approval.action,
                         approval.method + " " + approval.path, approval.status,
                         formatLocal(approval.expiresAt.instant(), TimeOfDay::seconds)});
            }
            table.flush();
          },
  });
  cmd->flags().addText("status", 0, status.get(), "pending", "pending, approved, denied, used, or empty for all");
  return cmd;
}

std::unique_ptr<cli::Command> approvalsGetCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "get ID",
      .shortHelp = "Show one request and whether it was decided",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            auto approval = withStep("get approval", [&] { return deps->client->getApproval(cmd.context(), args[0]); });
            cmd.out() << fmt::format("{}: {} wants {} ({} {}) - {}\n", text::visible(approval.id),
                                     text::visible(approval.agent), text::visible(approval.action),
                                     text::visible(approval.method), text::visible(approval.path),
                                     text::visible(approval.status));
          },
  });
}

// "approve ID" or "deny ID", by the decision word sent.
std::unique_ptr<cli::Command> approvalsDecideCmd(session::DepsPtr deps, const std::string& decision,
                                                 std::string shortHelp) {
  return cli::Command::make({
      .use = decision + " ID",
      .shortHelp = std::move(shortHelp),
      .args = cli::exactArgs(1),
      .run =
          [deps, decision](cli::Command& cmd, const cli::Args& args) {
            auto decided = withStep(decision + " approval", [&] {
              return deps->client->decideApproval(cmd.context(), args[0], decision);
            });
            cmd.out() << fmt::format("{}: {} ({} by {})\n", text::visible(decided.id), text::visible(decided.status),
                                     text::visible(decided.action), text::visible(decided.agent));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> approvalsCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "approvals",
      .shortHelp = "Approve or deny what your AI agents asked to do",
      .longHelp = "Approve or deny what your AI agents asked to do.\n"
                  "\n"
                  "An organisation can require a person for an agent's deploy, promote, rollback,\n"
                  "stop and deletes (vornctl agents approval NAME on). The agent's request is then\n"
                  "refused with an approval id. Once an owner or admin approves it, the agent\n"
                  "sends the same request again within 15 minutes with --approval ID (or the MCP\n"
                  "tool's approval_id), and it goes through once.",
  });
  group->add(approvalsListCmd(deps));
  group->add(approvalsGetCmd(deps));
  group->add(approvalsDecideCmd(deps, "approve", "Approve a request; the agent may then send it again"));
  group->add(approvalsDecideCmd(deps, "deny", "Deny a request"));
  return group;
}

}  // namespace vorn::cmd
