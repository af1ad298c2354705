/*
 * Implements the preview command and its delete subcommand. Deleting works out the preview's app
 * name from the project file, lists the project's deployments once and uses that list for both
 * halves: first the app deployment, then the managed databases labelled as belonging to it. A
 * refusal or failure in the first half ends the command before a database is touched. In the
 * second half failures are collected, so one database that cannot be deleted does not keep the
 * others from being tried.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "client/deployment_labels.h"
#include "cmd/pipeline/config.h"
#include "cmd/pipeline/preview_rewrite.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "managed/client_api.h"
#include "managed/destroy.h"
#include "managed/labels.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

struct PreviewOptions {
  std::string project;
};

// The label must hold exactly "true"; a missing label or another value makes the deployment no
// preview.
bool isPreview(const client::Deployment& deployment) { return client::labelOf(deployment, kPreviewLabel) == "true"; }

// Deletes the preview's app deployment when there is one. A deployment of
// that name without the preview label (an app, a database or a job that
// happens to be called so) is refused before anything is deleted.
void deletePreviewApp(cli::Command& cmd, const session::Deps& deps, const client::Project& project, const std::string& app,
                      const std::vector<client::Deployment>& deployments) {
  bool exists = false;
  // Runs through the whole list without stopping at the first match, since a name can appear more
  // than once. A single match without the label is enough to refuse.
  for (const auto& deployment : deployments) {
    if (deployment.appName != app) continue;
    if (!isPreview(deployment)) {
      throw Error(
          fmt::format("{} is not a preview: its deployment has no {}=true label, so preview delete leaves it "
                      "alone (nothing was deleted)",
                      text::visible(app), kPreviewLabel));
    }
    exists = true;
  }
  // Returns normally, so the caller goes on to the databases.
  if (!exists) {
    cmd.out() << fmt::format("Preview {} does not exist, nothing to delete.\n", text::visible(app));
    return;
  }
  withStep("delete deployment", [&] { deps.client->deleteDeployment(cmd.context(), project.id, app); });
  cmd.out() << fmt::format("Preview {} deleted.\n", text::visible(app));
}

void runPreviewDelete(cli::Command& cmd, const session::Deps& deps, const PreviewOptions& opts, const std::string& preview) {
  auto config = readProjectFile();
  // Comes before the first request, so a bad preview name fails without contacting the platform.
  std::string app = previewAppName(config.app.name, preview);
  auto project = session::resolveProject(cmd.context(), deps, opts.project);
  // Taken before the app is deleted; the database loop reads the same list afterwards.
  auto deployments =
      withStep("list deployments", [&] { return deps.client->listDeployments(cmd.context(), project.id); });

  deletePreviewApp(cmd, deps, project, app, deployments);

  // Also when the app was gone already: an earlier deletion may have left databases.
  std::vector<std::string> remaining;
  managed::ClientAPI api(*deps.client);
  for (const auto& database : managed::managedDatabases(deployments)) {
    // The label has to name the preview's app: for app "web" and preview "pr-12" that is
    // "web-pr-12", so databases labelled for "web" are passed over.
    if (client::labelOf(database, managed::kForAppLabel) != app) continue;
    try {
      managed::destroyDatabase(cmd.context(), api, project.id, database, cmd.out());
      cmd.out() << fmt::format("Database {} deleted.\n", text::visible(database.appName));
    } catch (const std::exception&) {
      // A stop by the user must not count as one more database that failed, or the loop would
      // carry on with the next.
      rethrowIfStopped(cmd.context());
      cmd.err() << fmt::format("Database {} was not deleted: {}\n", text::visible(database.appName),
                               errorText(std::current_exception()));
      remaining.push_back(text::visible(database.appName));
    }
  }
  // Thrown after the loop, so the command still fails when something is left, with all the
  // remaining names in one message.
  if (!remaining.empty()) {
    throw Error(fmt::format(
        "the preview's database(s) [{}] are still there: deleting a database needs a token with scope all (a deploy "
        "token may delete the preview app only); run: vornctl db destroy <name> --project {}",
        text::join(remaining, " "), text::visible(opts.project)));
  }
}

std::unique_ptr<cli::Command> previewDeleteCmd(session::DepsPtr deps) {
  // Shared because the flag writes into it and the run function reads it later, after this
  // function has returned; the copy held by the lambda keeps it alive.
  auto opts = std::make_shared<PreviewOptions>();
  auto cmd = cli::Command::make({
      .use = "delete <preview>",
      .shortHelp = "Delete a preview deployment and the databases it created",
      .longHelp = "Deletes <app>-<preview> (the app name is read from vorn.toml in this directory)\n"
                  "and every managed database that was created for it, with its data. A preview that\n"
                  "does not exist is not an error, so this is safe to run when a pull request is closed.",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) { runPreviewDelete(cmd, *deps, *opts, args[0]); },
  });
  projectFlag(*cmd, &opts->project);
  return cmd;
}

}  // namespace

// Has no run function of its own; the work is in the subcommand added below.
std::unique_ptr<cli::Command> previewCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "preview",
      .shortHelp = "Manage preview deployments of a pull request",
      .longHelp = "A preview is your app deployed under another name, <app>-<preview>, while a pull\n"
                  "request is open. Create one with:\n"
                  "\n"
                  "  vornctl deploy --project p --preview pr-12\n"
                  "\n"
                  "and remove it, with the databases it created, when the pull request is closed:\n"
                  "\n"
                  "  vornctl preview delete pr-12 --project p",
  });
  cmd->add(previewDeleteCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
