#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "client/records.h"
#include "managed/api.h"

namespace vorn::managed {

// The managed databases among the deployments, ordered by app name (byte
// order; equal names keep their order).
std::vector<client::Deployment> managedDatabases(const std::vector<client::Deployment>& deployments);

// Deletes one managed database: its deployment, then its volume and its two
// secrets, which follow from its labels and name. Fails only when the
// deployment cannot be deleted ("delete deployment: …"); a volume that stays
// is a warning on out, secrets are deleted without a report.
void destroyDatabase(const Context& ctx, API& api, std::string_view projectID, const client::Deployment& database,
                     std::ostream& out);

}  // namespace vorn::managed
