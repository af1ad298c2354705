/*
 * Lists the deployments that a project file's databases and jobs lead to, and refuses names that
 * would collide. Both checks work on that list: one finds two entries of the same file with one
 * deployment, the other compares a preview's rewritten file with a list the caller supplies. A
 * collision ends in an Error naming both entries.
 */
#include "cmd/shared/deployment_names.h"

#include <map>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "managed/names.h"

namespace vorn::cmd {

std::vector<EntryDeployment> entryDeployments(const projectfile::VornConfig& config) {
  const std::string& app = config.app.name;
  std::vector<EntryDeployment> deployments;
  for (const auto& database : config.databases) {
    deployments.push_back({fmt::format("database {}", text::quoted(database.name)),
                           managed::namesFor(app, database.name).deployment});
  }
  for (const auto& job : config.jobs) {
    deployments.push_back({fmt::format("job {}", text::quoted(job.name)), job.appName(app)});
  }
  return deployments;
}

void checkDeploymentNames(const projectfile::VornConfig& config) {
  std::map<std::string, std::string> entryOf;  // deployment → the first entry that makes it
  for (const auto& deployment : entryDeployments(config)) {
    // emplace leaves an existing key alone, so on a repeat `earlier` still points at the first
    // entry and the message can name both.
    auto [earlier, fresh] = entryOf.emplace(deployment.name, deployment.entry);
    if (!fresh) {
      throw Error(fmt::format("vorn.toml: {} and {} would both deploy as {}; rename one of them", earlier->second,
                              deployment.entry, text::quoted(deployment.name)));
    }
  }
}

void checkPreviewDeploymentNames(const std::vector<EntryDeployment>& fileDeployments,
                                 const projectfile::VornConfig& previewConfig, std::string_view preview) {
  // The preview's app goes in by hand because entryDeployments covers databases and jobs only.
  std::vector<EntryDeployment> previewDeployments = {{"the preview", previewConfig.app.name}};
  for (auto& deployment : entryDeployments(previewConfig)) {
    // The entry text is copied into the longer label; the name can be moved out because the loop
    // owns this temporary list.
    previewDeployments.push_back({"the preview's " + deployment.entry, std::move(deployment.name)});
  }
  for (const auto& ours : previewDeployments) {
    for (const auto& theirs : fileDeployments) {
      if (ours.name != theirs.name) continue;
      throw Error(fmt::format("--preview {}: {} would deploy as {}, the deployment of {} in vorn.toml; choose another "
                              "preview name",
                              text::quoted(preview), ours.entry, text::quoted(ours.name), theirs.entry));
    }
  }
}

}  // namespace vorn::cmd
