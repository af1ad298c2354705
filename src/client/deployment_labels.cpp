/*
 * Looks up one label of a deployment; a missing key reads like an empty value.
 */
#include "client/deployment_labels.h"

namespace vorn::client {

std::string labelOf(const Deployment& deployment, std::string_view key) {
  auto found = deployment.labels.find(std::string(key));
  return found == deployment.labels.end() ? "" : found->second;
}

}  // namespace vorn::client
