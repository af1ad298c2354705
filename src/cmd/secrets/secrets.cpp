/*
 * Builds the secrets command group, with list and delete defined here and set taken from set.h.
 * Both local commands receive a looked-up project from projectCommand, call the client with its id
 * inside withStep, and print to the command's output only once that call has succeeded.
 */
#include <memory>
#include <string>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/secrets/set.h"
#include "cmd/shared/families.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

std::unique_ptr<cli::Command> secretsListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps,
      {.use = "list", .shortHelp = "List secret keys for a project (values are never shown)", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        // withStep passes on the callback's result, and a failure is reported under the name of
        // the step. The listing prints only keys and creation times.
        auto secrets = withStep("list secrets", [&] { return deps->client->listSecrets(cmd.context(), project.id); });
        // An empty list is a success, answered with the command that sets a first secret and no
        // table header.
        if (secrets.empty()) {
          cmd.out() << fmt::format("No secrets. Set one with: vornctl secrets set <key> --project {}\n",
                                   text::visible(project.name));
          return;
        }
        TableWriter table(cmd.out());
        table.row({"KEY", "CREATED"});
        for (const auto& secret : secrets) {
          table.row({text::visible(secret.key), text::visible(secret.createdAt)});
        }
        table.flush();
      });
}

std::unique_ptr<cli::Command> secretsDeleteCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "delete <key>", .shortHelp = "Delete a secret from a project", .args = cli::exactArgs(1)},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        // Deletes at once, without asking. args[0] exists because exactArgs(1) is set above, and
        // an exception from the client skips the message below.
        withStep("delete secret", [&] { deps->client->deleteSecret(cmd.context(), project.id, args[0]); });
        cmd.out() << fmt::format("Secret {} deleted.\n", text::quoted(args[0]));
      });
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
