/*
 * Builds the "tokens" command group: it lists, deletes and revokes tokens here and takes "create"
 * from tokensCreateCmd. Listing joins two requests, the tokens and then the project names, and
 * still prints its table when the second fails with an Error while the context is live. Both the
 * list and the create command format end dates through expiryText.
 */
#include "cmd/tokens/tokens.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

// Length of the YYYY-MM-DD part, which leaves off the time of day.
constexpr size_t kDateLength = 10;

// Project names by id; nothing when the projects cannot be listed, which
// only costs the table its names.
std::optional<std::map<std::string, std::string>> projectNames(const Context& ctx, const session::Deps& deps) {
  try {
    std::map<std::string, std::string> names;
    for (const auto& project : deps.client->listProjects(ctx)) names[project.id] = project.name;
    return names;
  } catch (const Error&) {
    // Without this, a command stopped during the request would go on to print its table as if only
    // the listing had failed.
    rethrowIfStopped(ctx);
    return std::nullopt;
  }
}

// Three things can be missing: no project ID gives "all", no list gives the bare ID, and an ID
// that is not in the list, or whose name is empty, gives "(deleted)".
std::string projectCell(const std::optional<std::string>& projectID,
                        const std::optional<std::map<std::string, std::string>>& names) {
  if (!projectID) return "all";
  // Without the list a token's project is unknown, not gone.
  if (!names) return *projectID;
  auto found = names->find(*projectID);
  return found == names->end() || found->second.empty() ? "(deleted)" : found->second;
}

std::unique_ptr<cli::Command> tokensListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List your personal access tokens",
      .args = cli::noArgs(),
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            const Context& ctx = cmd.context();
            auto tokens = withStep("list tokens", [&] { return deps->client->listPATs(ctx); });
            if (tokens.empty()) {
              cmd.out() << "No personal access tokens found. Create one with: vornctl tokens create --name <name>\n";
              return;
            }
            // Asked for only once there are tokens to show, so an empty list costs no second
            // request.
            auto names = projectNames(ctx, *deps);
            TableWriter table(cmd.out());
            table.row({"ID", "NAME", "AGENT", "SCOPE", "PROJECT", "EXPIRES", "LAST USED"});
            for (const auto& token : tokens) {
              // The expired mark takes the place of the date, and an empty last use reads "never".
              table.row({token.id, token.name, token.agent.value_or("-"), token.scope,
                         projectCell(token.projectID, names), token.expired ? "EXPIRED" : expiryText(token.expiresAt),
                         token.lastUsedAt.empty() ? "never" : token.lastUsedAt});
            }
            table.flush();
          },
  });
}

std::unique_ptr<cli::Command> tokensDeleteCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "delete <id>",
      .shortHelp = "Delete/revoke a personal access token by ID",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            // The ID goes to the client as typed, with no lookup before it, so the message can
            // only repeat the argument.
            withStep("delete token", [&] { deps->client->deletePAT(cmd.context(), args[0]); });
            cmd.out() << fmt::format("Token {} deleted/revoked.\n", text::visible(args[0]));
          },
  });
}

std::unique_ptr<cli::Command> tokensRevokeAgentCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "revoke-agent <agent>",
      .shortHelp = "Revoke every token you handed to one AI agent",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            // The client's result is the number in the message: 3 gives "Revoked 3 tokens".
            auto revoked = withStep("revoke agent tokens", [&] {
              return deps->client->revokeAgentTokens(cmd.context(), args[0]);
            });
            cmd.out() << fmt::format("Revoked {} tokens of agent {}.\n", revoked, text::visible(args[0]));
          },
  });
}

}  // namespace

std::string expiryText(const std::optional<std::string>& expiresAt) {
  if (!expiresAt || expiresAt->empty()) return "never";
  // A value shorter than 10 characters comes back whole, since substr from 0 does not throw.
  return expiresAt->substr(0, kDateLength);
}

std::unique_ptr<cli::Command> tokensCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({.use = "tokens", .shortHelp = "Manage personal access tokens"});
  group->add(tokensCreateCmd(deps));
  group->add(tokensListCmd(deps));
  group->add(tokensDeleteCmd(deps));
  group->add(tokensRevokeAgentCmd(deps));
  return group;
}

}  // namespace vorn::cmd
