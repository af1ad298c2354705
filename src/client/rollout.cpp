#include "client/records_deployments.h"

namespace vorn::client {

std::string DeploymentStatus::rolloutOutcome(std::string_view createdID) const {
  if (!servingDeploymentID.empty() && !createdID.empty() && servingDeploymentID != createdID) {
    return rolloutSettled ? "reverted" : "";
  }
  return nomadStatus == "running" && healthy ? "ready" : "";
}

}  // namespace vorn::client
