/*
 * Forwards each operation of the API interface to the client method of the same name, with the
 * arguments unchanged and in the same order. No state, retry or error handling is added here, so
 * results and exceptions pass straight through to the managed-database code. A change to an
 * operation's signature has to be made in the interface, in the class declaration and here.
 */
#include "managed/client_api.h"

namespace vorn::managed {

client::DeploymentCreated ClientAPI::createDeployment(const Context& ctx, std::string_view projectID,
                                                      const client::CreateDeploymentRequest& request) {
  return client_.createDeployment(ctx, projectID, request);
}

client::Volume ClientAPI::createVolume(const Context& ctx, std::string_view projectID,
                                       const client::CreateVolumeRequest& request) {
  return client_.createVolume(ctx, projectID, request);
}

// An exception from the client leaves unchanged; destroyDatabase relies on that to stop before it
// touches the volume and secrets.
void ClientAPI::deleteDeployment(const Context& ctx, std::string_view projectID, std::string_view app) {
  client_.deleteDeployment(ctx, projectID, app);
}

void ClientAPI::deleteSecret(const Context& ctx, std::string_view projectID, std::string_view key) {
  client_.deleteSecret(ctx, projectID, key);
}

// Expects the id from a listVolumes entry, not the volume's name.
void ClientAPI::deleteVolume(const Context& ctx, std::string_view projectID, std::string_view volumeID) {
  client_.deleteVolume(ctx, projectID, volumeID);
}

client::DeploymentStatus ClientAPI::getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                                        std::string_view app) {
  return client_.getDeploymentStatus(ctx, projectID, app);
}

client::List<client::Deployment> ClientAPI::listDeployments(const Context& ctx, std::string_view projectID) {
  return client_.listDeployments(ctx, projectID);
}

client::List<client::Volume> ClientAPI::listVolumes(const Context& ctx, std::string_view projectID) {
  return client_.listVolumes(ctx, projectID);
}

// Key and value are both string views, so swapping them would still compile.
void ClientAPI::setSecret(const Context& ctx, std::string_view projectID, std::string_view key,
                          std::string_view value) {
  client_.setSecret(ctx, projectID, key, value);
}

client::DeploymentCreated ClientAPI::startDeployment(const Context& ctx, std::string_view projectID,
                                                     std::string_view app) {
  return client_.startDeployment(ctx, projectID, app);
}

}  // namespace vorn::managed
