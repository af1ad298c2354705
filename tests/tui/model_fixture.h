#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tui/loop/update.h"

namespace vorn::tui::testing {

// An API whose replies a test sets and whose calls it reads back.
class FakeAPI : public API {
 public:
  client::Balance getBalance(const Context&, std::string_view orgID) override;
  client::DeploymentMetrics getDeploymentMetrics(const Context&, std::string_view projectID, std::string_view app,
                                                 std::string_view range) override;
  client::DeploymentStatus getDeploymentStatus(const Context&, std::string_view projectID,
                                               std::string_view app) override;
  client::LogHistory getLogHistory(const Context&, std::string_view projectID, std::string_view app,
                                   std::string_view since, std::string_view until, std::string_view query,
                                   int64_t limit) override;
  client::Org getOrg(const Context&) override;
  client::DeploymentEvents listDeploymentEvents(const Context&, std::string_view projectID, std::string_view app,
                                                int64_t limit) override;
  std::vector<client::Deployment> listDeployments(const Context&, std::string_view projectID) override;
  std::vector<client::MyOrg> listMyOrgs(const Context&) override;
  std::vector<client::Project> listProjects(const Context&) override;
  client::DeploymentCreated restartDeployment(const Context&, std::string_view projectID,
                                              std::string_view app) override;
  void setExecEnabled(const Context&, std::string_view projectID, std::string_view app,
                      client::ExecAccess access) override;
  std::unique_ptr<ByteStream> streamLogs(const Context&, std::string_view projectID, std::string_view app,
                                         client::LogStream stream) override;

  // Each call as "operation arg1 arg2 ...".
  std::vector<std::string> calls() const;

  client::Org org;
  client::Balance balance;
  std::vector<client::Project> projects;
  std::vector<client::Deployment> deployments;
  client::LogHistory history;
  std::vector<client::MyOrg> myOrgs;
  // Operations that throw their name followed by " failed".
  std::vector<std::string> failing;
  // The operation during which the view quits: it ends the context the call
  // was given, and that call and every later one under it fail with the
  // stop, as the platform's client does.
  std::string quitsDuring;

 private:
  void note(const std::string& call);
  void maybeFail(const Context& ctx, const std::string& operation) const;

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// The model as the view starts it, over the fake, with a command launcher
// that describes "vornctl" and the arguments.
Model startModel(std::shared_ptr<FakeAPI> api);

// A model on the app screen of app "web" (kind "service") in project "shop"
// (id "p1"), with nothing loading.
Model appScreen(std::shared_ptr<FakeAPI> api);

// A key press by its name: a named key ("enter", "esc", "space", "ctrl+c")
// or the text it types.
Key press(const std::string& name);
// One press message for each name, in turn.
std::vector<Msg> presses(const std::vector<std::string>& names);

// The commands of a command, batches flattened.
std::vector<const Cmd*> leaves(const Cmd& cmd);
// Runs the only task of a command and gives its message.
Msg runTask(const Cmd& cmd);

// Applies messages in turn; the last command is kept in `last`.
Model apply(Model m, std::vector<Msg> msgs, Cmd* last = nullptr);

// Starts the loader on the model, runs it and takes its reply in.
Model loadWith(Model m, Cmd (*loader)(Model&));

}  // namespace vorn::tui::testing
