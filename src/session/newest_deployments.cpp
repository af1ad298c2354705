/*
 * Keeps, for each app name, a pointer to the newest deployment seen so far, and copies the
 * deployments only once all are compared.
 */
#include "session/newest_deployments.h"

#include <map>
#include <string>

namespace vorn::session {

std::vector<client::Deployment> newestPerApp(const std::vector<client::Deployment>& deployments) {
  std::map<std::string, const client::Deployment*> newest;
  for (const auto& deployment : deployments) {
    auto [kept, fresh] = newest.emplace(deployment.appName, &deployment);
    // Strictly greater, so an equal time leaves the earlier entry in place.
    if (!fresh && deployment.createdAt > kept->second->createdAt) kept->second = &deployment;
  }
  std::vector<client::Deployment> result;
  for (const auto& [name, deployment] : newest) result.push_back(*deployment);
  return result;
}

}  // namespace vorn::session
