/*
 * Declares the adapter that lets code written against API run on the platform client. It holds
 * nothing but a reference to that client, so it is cheap to create, and calls through several
 * adapters on one client share that client's state.
 */
#pragma once

#include "client/client.h"
#include "managed/api.h"

namespace vorn::managed {

// The managed-database operations answered by the platform client.
class ClientAPI final : public API {
 public:
  // The client is borrowed, not owned: it must outlive this object. explicit keeps a Client from
  // turning silently into an adapter.
  explicit ClientAPI(client::Client& client) : client_(client) {}

  // override makes the compiler reject a signature that no longer matches the one in API.
  client::DeploymentCreated createDeployment(const Context& ctx, std::string_view projectID,
                                             const client::CreateDeploymentRequest& request) override;
  client::Volume createVolume(const Context& ctx, std::string_view projectID,
                              const client::CreateVolumeRequest& request) override;
  void deleteDeployment(const Context& ctx, std::string_view projectID, std::string_view app) override;
  void deleteSecret(const Context& ctx, std::string_view projectID, std::string_view key) override;
  void deleteVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID) override;
  client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                               std::string_view app) override;
  client::List<client::Deployment> listDeployments(const Context& ctx, std::string_view projectID) override;
  client::List<client::Volume> listVolumes(const Context& ctx, std::string_view projectID) override;
  void setSecret(const Context& ctx, std::string_view projectID, std::string_view key, std::string_view value) override;
  client::DeploymentCreated startDeployment(const Context& ctx, std::string_view projectID,
                                            std::string_view app) override;

 private:
  // Being a reference, it is never null and cannot be pointed at another client later.
  client::Client& client_;
};

}  // namespace vorn::managed
