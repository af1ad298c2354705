#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "client/records.h"
#include "cmd/deps.h"

// What the database commands and preview delete share.
namespace vorn::cmd {

// The managed databases among the deployments, ordered by app name (byte
// order; equal names keep their order).
std::vector<client::Deployment> managedDatabases(const std::vector<client::Deployment>& deployments);

// Deletes one managed database: its deployment, then its volume and its two
// secrets, which follow from its labels and name. Fails only when the
// deployment cannot be deleted ("delete deployment: …"); a volume that stays
// is a warning on out, secrets are deleted without a report.
void destroyDatabase(const Context& ctx, const Deps& deps, std::string_view projectID,
                     const client::Deployment& database, std::ostream& out);

}  // namespace vorn::cmd
