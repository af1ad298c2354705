/*
 * Reads one label of a deployment; a missing label and an empty one look alike.
 */
#include "cmd/labels.h"

namespace vorn::cmd {

std::string labelOf(const client::Deployment& deployment, std::string_view key) {
  auto found = deployment.labels.find(std::string(key));
  return found == deployment.labels.end() ? "" : found->second;
}

}  // namespace vorn::cmd
