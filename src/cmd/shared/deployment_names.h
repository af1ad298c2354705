#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "projectfile/vorn_config.h"

// The deployments that the entries of a project file make beside its app
// (whose deployment is config.app.name): one deployment per name, so two
// entries of one name would replace each other.
namespace vorn::cmd {

struct EntryDeployment {
  std::string entry;  // database "db", job "cleanup"
  std::string name;   // its deployment: shop-db, shop-cleanup
};

// The databases, then the jobs, each in file order.
std::vector<EntryDeployment> entryDeployments(const projectfile::VornConfig& config);

// Throws "vorn.toml: %s and %s would both deploy as %q; rename one of them"
// for the first entry whose deployment an earlier entry makes already.
void checkDeploymentNames(const projectfile::VornConfig& config);

// Compares the deployments of a preview (its app and its databases, as
// applyPreview rewrote the file) with those of the file's own entries.
// Throws "--preview %q: %s would deploy as %q, the deployment of %s in
// vorn.toml; choose another preview name".
void checkPreviewDeploymentNames(const std::vector<EntryDeployment>& fileDeployments,
                                 const projectfile::VornConfig& previewConfig, std::string_view preview);

}  // namespace vorn::cmd
