/*
 * Gives the view's tests a scripted API and the means to drive the model by hand. Each API
 * operation writes its call down, then may throw, and otherwise returns a value the test set or a
 * fixed one. The helpers build a starting model, turn key names into messages, run the task inside
 * a command and pass messages through update one by one. Only the call list is guarded by the
 * mutex, so a test has to set the reply fields while no call is running.
 */
#include "tui/model_fixture.h"

#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::tui::testing {

// Called ahead of maybeFail in each operation, so a call that throws is in the list too, and tests
// can look for it as the last one.
void FakeAPI::note(const std::string& call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(call);
}

// The order matters. The quit comes first, so the very call that cancels the context already fails
// with the stop. The context is checked before the `failing` list, so a stop wins over a scripted
// failure, and later calls under the same context fail the same way.
void FakeAPI::maybeFail(const Context& ctx, const std::string& operation) const {
  if (operation == quitsDuring) ctx.cancel();
  if (ctx.done()) throw contextError(ctx);
  for (const std::string& f : failing) {
    if (f == operation) throw Error(operation + " failed");
  }
}

// Gives a copy made under the lock, so the caller can go through it while further calls are noted.
std::vector<std::string> FakeAPI::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

client::Balance FakeAPI::getBalance(const Context& ctx, std::string_view orgID) {
  note("getBalance " + std::string(orgID));
  maybeFail(ctx, "getBalance");
  return balance;
}

client::DeploymentMetrics FakeAPI::getDeploymentMetrics(const Context& ctx, std::string_view projectID,
                                                        std::string_view app, std::string_view range) {
  note(fmt::format("getDeploymentMetrics {} {} {}", projectID, app, range));
  maybeFail(ctx, "getDeploymentMetrics");
  return client::DeploymentMetrics{.range = std::string(range)};
}

client::DeploymentStatus FakeAPI::getDeploymentStatus(const Context& ctx, std::string_view projectID,
                                                      std::string_view app) {
  note(fmt::format("getDeploymentStatus {} {}", projectID, app));
  maybeFail(ctx, "getDeploymentStatus");
  return client::DeploymentStatus{.nomadStatus = "running"};
}

client::LogHistory FakeAPI::getLogHistory(const Context& ctx, std::string_view projectID, std::string_view app,
                                          std::string_view since, std::string_view until, std::string_view query,
                                          int64_t limit) {
  // The optional parts are labelled, so an empty one still shows, as in "until= query= limit=500".
  // Tests compare this text exactly.
  note(fmt::format("getLogHistory {} {} since={} until={} query={} limit={}", projectID, app, since, until, query,
                   limit));
  maybeFail(ctx, "getLogHistory");
  return history;
}

client::Org FakeAPI::getOrg(const Context& ctx) {
  note("getOrg");
  maybeFail(ctx, "getOrg");
  return org;
}

client::DeploymentEvents FakeAPI::listDeploymentEvents(const Context& ctx, std::string_view projectID,
                                                       std::string_view app, int64_t limit) {
  note(fmt::format("listDeploymentEvents {} {} {}", projectID, app, limit));
  maybeFail(ctx, "listDeploymentEvents");
  return {};
}

std::vector<client::Deployment> FakeAPI::listDeployments(const Context& ctx, std::string_view projectID) {
  note("listDeployments " + std::string(projectID));
  maybeFail(ctx, "listDeployments");
  return deployments;
}

std::vector<client::MyOrg> FakeAPI::listMyOrgs(const Context& ctx) {
  note("listMyOrgs");
  maybeFail(ctx, "listMyOrgs");
  return myOrgs;
}

std::vector<client::Project> FakeAPI::listProjects(const Context& ctx) {
  note("listProjects");
  maybeFail(ctx, "listProjects");
  return projects;
}

client::DeploymentCreated FakeAPI::restartDeployment(const Context& ctx, std::string_view projectID,
                                                     std::string_view app) {
  note(fmt::format("restartDeployment {} {}", projectID, app));
  maybeFail(ctx, "restartDeployment");
  return {};
}

void FakeAPI::setExecEnabled(const Context& ctx, std::string_view projectID, std::string_view app,
                             client::ExecAccess access) {
  note(fmt::format("setExecEnabled {} {} {}", projectID, app, access == client::ExecAccess::on ? "on" : "off"));
  maybeFail(ctx, "setExecEnabled");
}

// Has no scripted reply: it notes the call and throws whatever the context or the `failing` list
// says.
std::unique_ptr<ByteStream> FakeAPI::streamLogs(const Context&, std::string_view projectID, std::string_view app,
                                                client::LogStream) {
  note(fmt::format("streamLogs {} {}", projectID, app));
  throw Error("streamLogs is not scripted");
}

// The launcher starts no process, it only describes one. A test that wants to change replies later
// keeps its own pointer to the fake, since this one is moved into the model.
Model startModel(std::shared_ptr<FakeAPI> api) {
  Options opt;
  opt.run = [](const std::vector<std::string>& args) { return ChildProcess{.program = "vornctl", .args = args}; };
  return newModel(std::move(api), std::move(opt));
}

Model appScreen(std::shared_ptr<FakeAPI> api) {
  Model m = startModel(std::move(api));
  m.screen = Screen::app;
  m.project = client::Project{.id = "p1", .name = "shop"};
  m.app = client::Deployment{.appName = "web", .kind = "service", .cpu = 2, .memoryMB = 1024};
  // Copies m.app, so it has to follow the line that sets it. "web" is the second row, after "api".
  m.apps = {client::Deployment{.appName = "api"}, m.app};
  m.loading = false;
  return m;
}

// A named key has a stroke and no text, while space has both. Any other name becomes one key whose
// text is the whole name, so "deployments stop web" arrives as a single press, not one for each
// letter.
Key press(const std::string& name) {
  static const std::set<std::string> named{"enter",  "esc",   "tab",  "shift+tab", "backspace", "up",
                                           "down",   "left",  "right", "pgup",      "pgdown",    "ctrl+c"};
  if (name == "space") return Key{.text = " ", .stroke = "space"};
  if (named.count(name) != 0) return Key{.stroke = name};
  return Key{.text = name, .stroke = name};
}

std::vector<Msg> presses(const std::vector<std::string>& names) {
  std::vector<Msg> msgs;
  for (const std::string& name : names) msgs.push_back(press(name));
  return msgs;
}

// Goes depth first, so leaves keep the order of their batches. The pointers lead into `cmd` and
// hold only while it lives and is not changed.
std::vector<const Cmd*> leaves(const Cmd& cmd) {
  if (cmd.empty()) return {};
  if (const Batch* b = cmd.as<Batch>()) {
    std::vector<const Cmd*> all;
    for (const Cmd& inner : b->cmds) {
      for (const Cmd* leaf : leaves(inner)) all.push_back(leaf);
    }
    return all;
  }
  return {&cmd};
}

// Timers are passed over. With no task the test is marked failed and a TickMsg stands in, so the
// caller can go on; with several, the test fails too and the first one runs.
Msg runTask(const Cmd& cmd) {
  std::vector<const Cmd*> tasks;
  for (const Cmd* leaf : leaves(cmd)) {
    if (leaf->as<Task>() != nullptr) tasks.push_back(leaf);
  }
  EXPECT_EQ(tasks.size(), 1u);
  if (tasks.empty()) return TickMsg{};
  return taskMessage(*tasks.front()->as<Task>(), Context());
}

// `last` is overwritten at each message, even by an empty command, and stays untouched if there
// are no messages. Commands that are not kept are dropped without being run.
Model apply(Model m, std::vector<Msg> msgs, Cmd* last) {
  for (Msg& msg : msgs) {
    Step step = update(std::move(m), std::move(msg));
    m = std::move(step.model);
    if (last != nullptr) *last = std::move(step.cmd);
  }
  return m;
}

// The loader may change the model when it starts the load, so the reply goes to that same model
// and not to an earlier copy.
Model loadWith(Model m, Cmd (*loader)(Model&)) {
  Cmd cmd = loader(m);
  Msg reply = runTask(cmd);
  return apply(std::move(m), {std::move(reply)});
}

}  // namespace vorn::tui::testing
