/*
 * Adapts the platform client to the API interface that the view calls. Arguments and results pass
 * through unchanged, except that streamLogs wraps the client's response in a ResponseStream, which
 * lets the caller read a log body without knowing the HTTP type. Nothing here locks, retries or
 * catches, so concurrent calls and failures behave as the client makes them.
 */
#include "tui/state/client_api.h"

#include "http/http.h"

namespace vorn::tui {

namespace {

// Owns the response, so the body can still be read after streamLogs has returned.
class ResponseStream : public ByteStream {
 public:
  explicit ResponseStream(http::Response response) : response_(std::move(response)) {}
  // The count goes back untouched: the 0 that ends a ByteStream must come from the response
  // itself.
  size_t read(char* buffer, size_t size) override { return response_.read(buffer, size); }
  void close() override { response_.close(); }

 private:
  http::Response response_;
};

// Holds no state of its own besides the client pointer, which is set once, so calls running
// together share nothing else here.
class ClientAPI : public API {
 public:
  explicit ClientAPI(std::shared_ptr<client::Client> client) : client_(std::move(client)) {}

  client::Balance getBalance(const Context& ctx, std::string_view orgID) override {
    return client_->getBalance(ctx, orgID);
  }
  client::DeploymentMetrics getDeploymentMetrics(const Context& ctx, std::string_view projectID, std::string_view app,
                                                 std::string_view range) override {
    // The string views are handed on as they are, so the text behind them must live until the call
    // returns.
    return client_->getDeploymentMetrics(ctx, projectID, app, range);
  }
  client::DeploymentStatus getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                               std::string_view app) override {
    return client_->getDeploymentStatus(ctx, projectID, app);
  }
  client::LogHistory getLogHistory(const Context& ctx, std::string_view projectID, std::string_view app,
                                   std::string_view since, std::string_view until, std::string_view query,
                                   int64_t limit) override {
    return client_->getLogHistory(ctx, projectID, app, since, until, query, limit);
  }
  client::Org getOrg(const Context& ctx) override { return client_->getOrg(ctx); }
  client::DeploymentEvents listDeploymentEvents(const Context& ctx, std::string_view projectID, std::string_view app,
                                                int64_t limit) override {
    return client_->listDeploymentEvents(ctx, projectID, app, limit);
  }
  std::vector<client::Deployment> listDeployments(const Context& ctx, std::string_view projectID) override {
    return client_->listDeployments(ctx, projectID);
  }
  std::vector<client::MyOrg> listMyOrgs(const Context& ctx) override { return client_->listMyOrgs(ctx); }
  std::vector<client::Project> listProjects(const Context& ctx) override { return client_->listProjects(ctx); }
  client::DeploymentCreated restartDeployment(const Context& ctx, std::string_view projectID,
                                              std::string_view app) override {
    return client_->restartDeployment(ctx, projectID, app);
  }
  void setExecEnabled(const Context& ctx, std::string_view projectID, std::string_view app,
                      client::ExecAccess access) override {
    // With no result to return, a failure can reach the caller only as an exception.
    client_->setExecEnabled(ctx, projectID, app, access);
  }
  std::unique_ptr<ByteStream> streamLogs(const Context& ctx, std::string_view projectID, std::string_view app,
                                         client::LogStream stream) override {
    // The caller becomes the sole owner of the stream, and destroying it destroys the response
    // too.
    return std::make_unique<ResponseStream>(client_->streamLogs(ctx, projectID, app, stream));
  }

 private:
  // Shared ownership keeps the client alive for as long as the adapter, even when the caller drops
  // its own pointer.
  std::shared_ptr<client::Client> client_;
};

}  // namespace

std::shared_ptr<API> clientAPI(std::shared_ptr<client::Client> client) {
  return std::make_shared<ClientAPI>(std::move(client));
}

}  // namespace vorn::tui
