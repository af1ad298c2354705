/*
 * Lists and deletes the managed databases of a project, which are ordinary deployments recognized
 * by managed::isManagedDatabase. Both subcommands resolve the project, fetch its deployments and
 * pass them through the same filter and sort, so destroy accepts just the names that list shows.
 * Deleting starts with the deployment and goes on to the volume and secrets, whose names are
 * worked out again from the database's label and name. Only the first of these steps can fail the
 * command.
 */
#include "cmd/db.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/confirm.h"
#include "cmd/display.h"
#include "cmd/families.h"
#include "cmd/labels.h"
#include "cmd/project.h"
#include "managed/labels.h"
#include "managed/names.h"

namespace vorn::cmd {

namespace {

struct DbOptions {
  std::string project;
  bool force = false;
};

// withStep puts the step's name in front of an error, so both subcommands report a failed listing
// alike.
client::List<client::Deployment> listDeployments(const Context& ctx, const Deps& deps, std::string_view projectID) {
  return withStep("list deployments", [&] { return deps.client->listDeployments(ctx, projectID); });
}

std::unique_ptr<cli::Command> dbListCmd(DepsPtr deps) {
  auto opts = std::make_shared<DbOptions>();
  auto cmd = cli::Command::make({
      .use = "list",
      .shortHelp = "List the managed databases of a project",
      .args = cli::noArgs(),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args&) {
            auto project = resolveProject(cmd.context(), *deps, opts->project);
            auto databases = managedDatabases(listDeployments(cmd.context(), *deps, project.id));
            // Returns before the table is created, so an empty project gets a hint and no bare
            // header.
            if (databases.empty()) {
              cmd.out() << "No managed databases. Declare one with [[databases]] in vorn.toml.\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"DATABASE", "ENGINE", "FOR APP", "STATUS", "IMAGE"});
            for (const auto& db : databases) {
              // The row shows "-" for an empty label, so the column is never blank.
              std::string forApp = labelOf(db, managed::kForAppLabel);
              table.row({db.appName, labelOf(db, managed::kEngineLabel), forApp.empty() ? "-" : forApp, db.status,
                         shortImage(db.image)});
            }
            table.flush();
          },
  });
  projectFlag(*cmd, &opts->project);
  return cmd;
}

std::unique_ptr<cli::Command> dbDestroyCmd(DepsPtr deps) {
  // The flags write into this object through raw pointers; the callback's shared copy keeps it
  // alive until the command runs.
  auto opts = std::make_shared<DbOptions>();
  auto cmd = cli::Command::make({
      .use = "destroy <database>",
      .shortHelp = "Delete a managed database with its data, volume and secrets",
      .longHelp = "Deletes the database deployment, its volume (all data) and its two secrets.\n"
                  "This cannot be undone. <database> is the name shown by \"vornctl db list\".",
      .args = cli::exactArgs(1),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args& args) {
            const std::string& name = args[0];
            auto project = resolveProject(cmd.context(), *deps, opts->project);
            auto databases = managedDatabases(listDeployments(cmd.context(), *deps, project.id));
            // Searches from the end, so the last of several equal names is taken. The sort is
            // stable, so for two entries named "db" that is the one listed later by the client.
            auto found = std::find_if(databases.rbegin(), databases.rend(),
                                      [&](const client::Deployment& db) { return db.appName == name; });
            // An unknown name fails before the prompt, so nobody is asked to confirm a deletion
            // that cannot happen.
            if (found == databases.rend()) {
              throw Error(fmt::format("{} is not a managed database of project {} (see: vornctl db list --project {})",
                                      text::quoted(name), text::quoted(opts->project), opts->project));
            }
            // With --force the left side is false and confirm is not called, so no input is read.
            if (!opts->force &&
                !confirm(cmd.in(), cmd.out(),
                         fmt::format("Permanently delete database {} with all its data?", text::quoted(name)))) {
              cmd.out() << "Aborted.\n";
              // Declining is a normal return and not an error.
              return;
            }
            destroyDatabase(cmd.context(), *deps, project.id, *found, cmd.out());
            cmd.out() << fmt::format("Database {} deleted.\n", name);
          },
  });
  projectFlag(*cmd, &opts->project);
  cmd->flags().addToggle("force", 0, &opts->force, false, "Skip confirmation prompt");
  return cmd;
}

}  // namespace

std::vector<client::Deployment> managedDatabases(const std::vector<client::Deployment>& deployments) {
  std::vector<client::Deployment> databases;
  // Copies the matches, so the result does not depend on the caller's list staying alive.
  std::copy_if(deployments.begin(), deployments.end(), std::back_inserter(databases), managed::isManagedDatabase);
  std::stable_sort(databases.begin(), databases.end(),
                   [](const client::Deployment& a, const client::Deployment& b) { return a.appName < b.appName; });
  return databases;
}

void destroyDatabase(const Context& ctx, const Deps& deps, std::string_view projectID,
                     const client::Deployment& database, std::ostream& out) {
  // Undoes the "<app>-<name>" form: for app "shop" and deployment "shop-db" the five characters
  // "shop-" are dropped and "db" is left. A name without that prefix is used whole. The view
  // points into database.appName, so database has to outlive it.
  std::string app = labelOf(database, managed::kForAppLabel);
  std::string_view name = database.appName;
  if (text::startsWith(name, app + "-")) name.remove_prefix(app.size() + 1);
  auto names = managed::namesFor(app, name);

  // Goes first and is not caught: if it fails, volume and secrets are untouched and the command
  // can be run again.
  withStep("delete deployment", [&] { deps.client->deleteDeployment(ctx, projectID, database.appName); });

  // Stays empty when the listing throws, which turns the loop below into a no-op.
  client::List<client::Volume> volumes;
  try {
    volumes = deps.client->listVolumes(ctx, projectID);
  } catch (const std::exception&) {
    // Without the listing the volume stays; the secrets still go.
  }
  for (const auto& volume : volumes) {
    // The volume is known here only by name, but deleting needs its ID, hence the listing.
    if (volume.name != names.volume) continue;
    try {
      deps.client->deleteVolume(ctx, projectID, volume.id);
    } catch (const std::exception&) {
      // Reported and not thrown, so that the secrets below are still deleted.
      out << fmt::format("Warning: the volume {} was not deleted: {}\n", volume.name,
                         errorText(std::current_exception()));
    }
  }

  // Each key has its own try, so a failure on the password does not keep the URL from being
  // deleted.
  for (const std::string& key : {names.passwordKey, names.urlKey}) {
    try {
      deps.client->deleteSecret(ctx, projectID, key);
    } catch (const std::exception&) {
      // Best effort: the database itself is gone with its deployment.
    }
  }
}

std::unique_ptr<cli::Command> dbCmd(DepsPtr deps) {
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
  // deps is copied into both subcommands, which share the same session objects.
  cmd->add(dbListCmd(deps));
  cmd->add(dbDestroyCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
