/*
 * Decides from the labels alone, without inserting the key it looks up, whether a deployment is a
 * managed database.
 */
#include "managed/labels.h"

#include <string>

namespace vorn::managed {

bool isManagedDatabase(const client::Deployment& deployment) {
  auto engine = deployment.labels.find(std::string(kEngineLabel));
  return engine != deployment.labels.end() && !engine->second.empty();
}

}  // namespace vorn::managed
