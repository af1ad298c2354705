#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "client/client.h"
#include "client/records.h"

namespace vorn::tui {

// An open body being read, such as the live log stream.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Up to size bytes; 0 at the end. Throws on a broken or cancelled read.
  virtual size_t read(char* buffer, size_t size) = 0;
  virtual void close() = 0;
};

// The platform operations the view calls. Implementations allow concurrent
// calls: a batch starts its loaders together. Failures throw vorn::Error.
class API {
 public:
  virtual ~API() = default;
  virtual client::Balance getBalance(const Context& ctx, std::string_view orgID) = 0;
  virtual client::DeploymentMetrics getDeploymentMetrics(const Context& ctx, std::string_view projectID,
                                                         std::string_view app, std::string_view range) = 0;
  virtual client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                                       std::string_view app) = 0;
  virtual client::LogHistory getLogHistory(const Context& ctx, std::string_view projectID, std::string_view app,
                                           std::string_view since, std::string_view until, std::string_view query,
                                           int64_t limit) = 0;
  virtual client::Org getOrg(const Context& ctx) = 0;
  virtual client::DeploymentEvents listDeploymentEvents(const Context& ctx, std::string_view projectID,
                                                        std::string_view app, int64_t limit) = 0;
  virtual std::vector<client::Deployment> listDeployments(const Context& ctx, std::string_view projectID) = 0;
  virtual std::vector<client::MyOrg> listMyOrgs(const Context& ctx) = 0;
  virtual std::vector<client::Project> listProjects(const Context& ctx) = 0;
  virtual client::DeploymentCreated restartDeployment(const Context& ctx, std::string_view projectID,
                                                      std::string_view app) = 0;
  virtual void setExecEnabled(const Context& ctx, std::string_view projectID, std::string_view app,
                              client::ExecAccess access) = 0;
  virtual std::unique_ptr<ByteStream> streamLogs(const Context& ctx, std::string_view projectID,
                                                 std::string_view app, client::LogStream stream) = 0;
};

}  // namespace vorn::tui
