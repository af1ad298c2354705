/*
 * Picks the managed databases out of a deployment list and removes one with what belongs to it.
 * The names of the volume and secrets are derived again from the app label and the deployment's
 * name, so they must follow the same scheme as at creation.
 */
#include "managed/destroy.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/deployment_labels.h"
#include "managed/labels.h"
#include "managed/names.h"

namespace vorn::managed {

std::vector<client::Deployment> managedDatabases(const std::vector<client::Deployment>& deployments) {
  std::vector<client::Deployment> databases;
  std::copy_if(deployments.begin(), deployments.end(), std::back_inserter(databases), isManagedDatabase);
  std::stable_sort(databases.begin(), databases.end(),
                   [](const client::Deployment& a, const client::Deployment& b) { return a.appName < b.appName; });
  return databases;
}

void destroyDatabase(const Context& ctx, API& api, std::string_view projectID, const client::Deployment& database,
                     std::ostream& out) {
  std::string app = client::labelOf(database, kForAppLabel);
  std::string_view name = database.appName;
  // For app "shop" and deployment "shop-db" this leaves "db"; a name without the prefix is used
  // whole.
  if (name.starts_with(app + "-")) name.remove_prefix(app.size() + 1);
  auto names = namesFor(app, name);

  withStep("delete deployment", [&] { api.deleteDeployment(ctx, projectID, database.appName); });

  client::List<client::Volume> volumes;
  try {
    volumes = api.listVolumes(ctx, projectID);
  } catch (const std::exception&) {
    // Comes first in each handler, before the failure is reported or dropped.
    rethrowIfStopped(ctx);
    // Without the listing the volume stays; the secrets still go.
  }
  for (const auto& volume : volumes) {
    // The loop does not stop at a match, so every volume of that name is deleted.
    if (volume.name != names.volume) continue;
    try {
      api.deleteVolume(ctx, projectID, volume.id);
    } catch (const std::exception&) {
      rethrowIfStopped(ctx);
      out << fmt::format("Warning: the volume {} was not deleted: {}\n", text::visible(volume.name),
                         errorText(std::current_exception()));
    }
  }

  // Each key has its own try, so a failure on the first does not spare the second.
  for (const std::string& key : {names.passwordKey, names.urlKey}) {
    try {
      api.deleteSecret(ctx, projectID, key);
    } catch (const std::exception&) {
      rethrowIfStopped(ctx);
      // Best effort: the database itself is gone with its deployment.
    }
  }
}

}  // namespace vorn::managed
