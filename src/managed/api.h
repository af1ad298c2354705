/*
 * Separates the managed-database code from the platform client: functions such as destroyDatabase
 * take an API reference, and ClientAPI forwards the calls to the real client. Each operation names
 * its project, and the deleting ones return nothing, so a failure reaches the caller only as an
 * exception.
 */
#pragma once

#include <string_view>

#include "base/context.h"
#include "client/records.h"

namespace vorn::managed {

// The platform operations that managed databases need; each is the client
// operation of the same name (ClientAPI), and tests put a fake in its place.
class API {
 public:
  // Lets an implementation be destroyed through a pointer to API.
  virtual ~API() = default;

  virtual client::DeploymentCreated createDeployment(const Context& ctx, std::string_view projectID,
                                                     const client::CreateDeploymentRequest& request) = 0;
  virtual client::Volume createVolume(const Context& ctx, std::string_view projectID,
                                      const client::CreateVolumeRequest& request) = 0;
  virtual void deleteDeployment(const Context& ctx, std::string_view projectID, std::string_view app) = 0;
  virtual void deleteSecret(const Context& ctx, std::string_view projectID, std::string_view key) = 0;
  // Takes the volume's id, while a deployment is addressed by app name and a secret by key.
  // destroyDatabase, which knows only the volume's name, therefore calls listVolumes first.
  virtual void deleteVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID) = 0;
  virtual client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                                       std::string_view app) = 0;
  virtual client::List<client::Deployment> listDeployments(const Context& ctx, std::string_view projectID) = 0;
  virtual client::List<client::Volume> listVolumes(const Context& ctx, std::string_view projectID) = 0;
  virtual void setSecret(const Context& ctx, std::string_view projectID, std::string_view key,
                         std::string_view value) = 0;
  virtual client::DeploymentCreated startDeployment(const Context& ctx, std::string_view projectID,
                                                    std::string_view app) = 0;
};

}  // namespace vorn::managed
