#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/root/families.h"
#include "cmd/secrets/set.h"
#include "cmd/shared/flags.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

std::unique_ptr<cli::Command> secretsListCmd(session::DepsPtr deps) {
  auto project = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "list",
      .shortHelp = "List secret keys for a project (values are never shown)",
      .args = cli::noArgs(),
      .run =
          [deps, project](cli::Command& cmd, const cli::Args&) {
            const Context& ctx = cmd.context();
            auto found = session::resolveProject(ctx, *deps, *project);
            auto secrets = withStep("list secrets", [&] { return deps->client->listSecrets(ctx, found.id); });
            if (secrets.empty()) {
              cmd.out() << fmt::format("No secrets. Set one with: vornctl secrets set <key> --project {}\n",
                                       text::visible(*project));
              return;
            }
            TableWriter table(cmd.out());
            table.row({"KEY", "CREATED"});
            for (const auto& secret : secrets) {
              table.row({text::visible(secret.key), text::visible(secret.createdAt)});
            }
            table.flush();
          },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

std::unique_ptr<cli::Command> secretsDeleteCmd(session::DepsPtr deps) {
  auto project = std::make_shared<std::string>();
  auto cmd = cli::Command::make({
      .use = "delete <key>",
      .shortHelp = "Delete a secret from a project",
      .args = cli::exactArgs(1),
      .run =
          [deps, project](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            auto found = session::resolveProject(ctx, *deps, *project);
            withStep("delete secret", [&] { deps->client->deleteSecret(ctx, found.id, args[0]); });
            cmd.out() << fmt::format("Secret {} deleted.\n", text::quoted(args[0]));
          },
  });
  projectFlag(*cmd, project.get());
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> secretsCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "secrets", .shortHelp = "Manage secrets for a project"});
  cmd->add(secretsSetCmd(deps));
  cmd->add(secretsListCmd(deps));
  cmd->add(secretsDeleteCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
