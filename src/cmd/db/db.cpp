/*
 * Provides the commands that list and delete a project's managed databases. projectCommand wraps
 * both, so each callback starts with a project and does no lookup of its own. Each then fetches
 * the deployments and reduces them with managed::managedDatabases, which keeps the names accepted
 * by destroy in step with those shown by list. The deletion itself is left to
 * managed::destroyDatabase, reached through an adapter over the client.
 */
#include <memory>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/short_forms.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "client/deployment_labels.h"
#include "cmd/shared/confirm.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/project_command.h"
#include "managed/client_api.h"
#include "managed/destroy.h"
#include "managed/labels.h"
#include "managed/names.h"

namespace vorn::cmd {

namespace {

// Fetches by project ID, not name; a failure is reported under the step "list deployments" in both
// commands.
client::List<client::Deployment> listDeployments(const Context& ctx, const session::Deps& deps, std::string_view projectID) {
  return withStep("list deployments", [&] { return deps.client->listDeployments(ctx, projectID); });
}

std::unique_ptr<cli::Command> dbListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "list", .shortHelp = "List the managed databases of a project", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        auto databases = managed::managedDatabases(listDeployments(cmd.context(), *deps, project.id));
        // Leaves before any table output, so the hint stands alone.
        if (databases.empty()) {
          cmd.out() << "No managed databases. Declare one with [[databases]] in vorn.toml.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"DATABASE", "ENGINE", "FOR APP", "STATUS", "IMAGE"});
        for (const auto& db : databases) {
          // Read once into a variable because it is tested and printed: an empty label shows as
          // "-".
          std::string forApp = client::labelOf(db, managed::kForAppLabel);
          table.row({db.appName, client::labelOf(db, managed::kEngineLabel), forApp.empty() ? "-" : forApp, db.status,
                     text::shortImage(db.image)});
        }
        table.flush();
      });
}

std::unique_ptr<cli::Command> dbDestroyCmd(session::DepsPtr deps) {
  // The flag gets the raw pointer and the callback a shared copy, so the value is still there when
  // the command runs.
  auto force = std::make_shared<bool>(false);
  auto cmd = projectCommand(
      deps,
      {.use = "destroy <database>",
       .shortHelp = "Delete a managed database with its data, volume and secrets",
       .longHelp = "Deletes the database deployment, its volume (all data) and its two secrets.\n"
                   "This cannot be undone. <database> is the name shown by \"vornctl db list\".",
       .args = cli::exactArgs(1)},
      [deps, force](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& name = args[0];
        auto databases = managed::managedDatabases(listDeployments(cmd.context(), *deps, project.id));
        // Runs backwards and so picks the last entry with this name. No match yields rend(), which
        // must be ruled out before found is dereferenced.
        auto found = std::find_if(databases.rbegin(), databases.rend(),
                                  [&](const client::Deployment& db) { return db.appName == name; });
        if (found == databases.rend()) {
          // The project name appears quoted in the sentence but unquoted in the suggested command,
          // so that the command can be copied.
          throw Error(fmt::format("{} is not a managed database of project {} (see: vornctl db list --project {})",
                                  text::quoted(name), text::quoted(project.name), text::visible(project.name)));
        }
        // --force skips the prompt altogether. Otherwise a no ends the command without an error
        // and with nothing deleted.
        if (!*force &&
            !confirm(cmd.context(), cmd.in(), cmd.out(),
                     fmt::format("Permanently delete database {} with all its data?", text::quoted(name)))) {
          cmd.out() << "Aborted.\n";
          return;
        }
        // Lives on the stack and is needed only for the call below, which finishes before the
        // callback returns.
        managed::ClientAPI api(*deps->client);
        managed::destroyDatabase(cmd.context(), api, project.id, *found, cmd.out());
        // Reached only if destroyDatabase did not throw.
        cmd.out() << fmt::format("Database {} deleted.\n", text::visible(name));
      });
  forceFlag(*cmd, force.get());
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> dbCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "db",
      .shortHelp = "Managed databases declared with [[databases]] in vorn.toml",
      .longHelp = "A database is declared next to the app in vorn.toml and created on the next\n"
                  "deploy:\n"
                  "\n"
                  "  [[databases]]\n"
                  "  name    = \"db\"\n"
                  "  engine  = \"postgres\"   # postgres, mysql or redis\n"
                  "  version = \"17\"         # optional\n"
                  "  size_gb = 5            # optional\n"
                  "\n"
                  "vornctl then runs it as a private deployment of its own in the project, with a\n"
                  "volume and a generated password, and gives the app its connection URL as\n"
                  "DATABASE_URL (REDIS_URL for redis). These commands list and remove them.",
  });
  // Both subcommands take their own copy of the shared pointer, so neither depends on the other's
  // lifetime.
  cmd->add(dbListCmd(deps));
  cmd->add(dbDestroyCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
