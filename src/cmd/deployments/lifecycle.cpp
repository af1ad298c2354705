// The lifecycle commands of the deployments group: each is one operation of
// the client on one project's deployments.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

// Filled by the --cpu and --memory flags, then read by the update command's check and its action.
// A value of 0 stands for a flag that was not given.
struct UpdateOptions {
  int64_t cpu = 0;
  int64_t memoryMB = 0;
};

// An empty scope is shown as "public". List and get both go through here, so they word it alike.
std::string scopeText(const client::Deployment& deployment) {
  return deployment.serviceScope.empty() ? "public" : deployment.serviceScope;
}

// "2/1-3": two running, between one and three allowed; a fixed count alone.
std::string replicasCell(const client::Deployment& deployment) {
  // Equal bounds leave out the range even when the running count differs from them: two running
  // with both bounds at 3 prints "2".
  if (deployment.minReplicas == deployment.maxReplicas) return std::to_string(deployment.replicas);
  return fmt::format("{}/{}-{}", deployment.replicas, deployment.minReplicas, deployment.maxReplicas);
}

// "k=v, k2=v2", sorted by key.
std::string labelsText(const client::TextMap& labels) {
  // The order by key comes from iterating the map. Names and values are made displayable one by
  // one, before the "=" and ", " separators are added.
  std::vector<std::string> pairs;
  for (const auto& [key, value] : labels) pairs.push_back(text::visible(key) + "=" + text::visible(value));
  return text::join(pairs, ", ");
}

// Collects the whole block in one string and writes it once. Text fields pass through visible,
// numbers are formatted directly. A new field needs both a line in the format string and an
// argument at the same position, because the placeholders are filled in order.
void printDeployment(std::ostream& out, const client::Deployment& d) {
  using text::visible;
  std::string block = fmt::format(
      "App:       {}\n"
      "Status:    {}\n"
      "Replicas:  {} (min: {}, max: {})\n"
      "Scope:     {}\n"
      "Hostname:  {}\n"
      "Image:     {}\n"
      "CPU:       {}\n"
      "Memory MB: {}\n"
      "Port:      {}\n",
      visible(d.appName), visible(d.status), d.replicas, d.minReplicas, d.maxReplicas, visible(scopeText(d)),
      visible(d.hostname), visible(d.image), d.cpu, d.memoryMB, d.port);
  // The labels line is left out entirely when there are none, so it is the one line of the block
  // that readers of the output cannot count on.
  if (!d.labels.empty()) block += fmt::format("Labels:    {}\n", labelsText(d.labels));
  block += fmt::format("Created:   {}\n", visible(d.createdAt));
  out << block;
}

// The reply of start and restart: its status and, when it has one, its address.
void printRunning(std::ostream& out, std::string_view verb, const client::DeploymentCreated& reply) {
  // The name and status come from the platform's reply and not from the command line. The verb is
  // supplied by the caller, which is the only difference between the two commands' output.
  out << fmt::format("Deployment {} {}. Status: {}\n", text::quoted(reply.appName), verb, text::visible(reply.status));
  // The scheme is put in front here, so the hostname is expected to come without one.
  if (!reply.hostname.empty()) out << fmt::format("URL: https://{}\n", text::visible(reply.hostname));
}

}  // namespace

// Built on projectCommand, not appCommand, because it covers the whole project and takes no app
// argument.
std::unique_ptr<cli::Command> deploymentsListCmd(session::DepsPtr deps) {
  return projectCommand(
      deps, {.use = "list", .shortHelp = "List deployments for a project", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        auto deployments =
            withStep("list deployments", [&] { return deps->client->listDeployments(cmd.context(), project.id); });
        // An empty project gets a sentence instead of a table that has only its heading.
        if (deployments.empty()) {
          cmd.out() << "No deployments for this project.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"APP", "STATUS", "REPLICAS", "SCOPE", "HOSTNAME", "IMAGE", "CPU", "MEM(MB)", "PORT", "CREATED"});
        for (const auto& d : deployments) {
          // The cells must stay in the order of the heading row above, ten in each; a column added
          // to one has to be added to the other at the same place.
          table.row({d.appName, d.status, replicasCell(d), scopeText(d), d.hostname, d.image, std::to_string(d.cpu),
                     std::to_string(d.memoryMB), std::to_string(d.port), d.createdAt});
        }
        table.flush();
      });
}

// Printing starts only after the client call has returned, so a call that throws leaves no partial
// block in the output.
std::unique_ptr<cli::Command> deploymentsGetCmd(session::DepsPtr deps) {
  return appCommand(deps, {.use = "get <app>", .shortHelp = "Get the latest deployment for an app"},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      auto deployment = withStep("get deployment", [&] {
                        return deps->client->getDeployment(cmd.context(), project.id, args[0]);
                      });
                      printDeployment(cmd.out(), deployment);
                    });
}

// The client call yields no reply that is used here, so the message repeats the app name as it was
// typed.
std::unique_ptr<cli::Command> deploymentsStopCmd(session::DepsPtr deps) {
  return appCommand(deps, {.use = "stop <app>", .shortHelp = "Stop the active deployment for an app"},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      const std::string& app = args[0];
                      withStep("stop deployment",
                               [&] { deps->client->stopDeployment(cmd.context(), project.id, app); });
                      cmd.out() << fmt::format("Deployment {} stopped.\n", text::quoted(app));
                    });
}

// The callback sends the deletion straight away: it has no question and no --force flag, unlike
// the rollback command.
std::unique_ptr<cli::Command> deploymentsDeleteCmd(session::DepsPtr deps) {
  return appCommand(
      deps, {.use = "delete <app>", .shortHelp = "Hard-delete a deployment (stops if running, removes all records)"},
      [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        withStep("delete deployment", [&] { deps->client->deleteDeployment(cmd.context(), project.id, app); });
        cmd.out() << fmt::format("Deployment {} deleted.\n", text::visible(app));
      });
}

// Start and restart hand their replies to the same printer. The status shown is the one in the
// reply; the command does not ask again to see how the deployment goes on.
std::unique_ptr<cli::Command> deploymentsStartCmd(session::DepsPtr deps) {
  return appCommand(deps, {.use = "start <app>", .shortHelp = "Start a stopped or failed deployment"},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      auto reply = withStep("start deployment", [&] {
                        return deps->client->startDeployment(cmd.context(), project.id, args[0]);
                      });
                      printRunning(cmd.out(), "started", reply);
                    });
}

// Follows the same path as start with a different client call, so a change to the reply's wording
// belongs in printRunning, where it reaches both.
std::unique_ptr<cli::Command> deploymentsRestartCmd(session::DepsPtr deps) {
  return appCommand(deps, {.use = "restart <app>", .shortHelp = "Restart a running deployment in-place"},
                    [deps](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
                      auto reply = withStep("restart deployment", [&] {
                        return deps->client->restartDeployment(cmd.context(), project.id, args[0]);
                      });
                      printRunning(cmd.out(), "restarted", reply);
                    });
}

// The options object is shared by three parties: the flags write into it, the first callback
// checks it and the second sends it. Each callback holds its own shared pointer, so the object
// outlives this function.
std::unique_ptr<cli::Command> deploymentsUpdateCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<UpdateOptions>();
  auto cmd = appCommand(
      deps, {.use = "update <app>", .shortHelp = "Update CPU and/or memory resource limits for an app"},
      [opts](const cli::Command&, const cli::Args&) {
        // One positive value is enough. With --cpu 2 alone the check passes, and memory goes to
        // the client as its default 0. With neither flag both are 0 and the command fails here,
        // without using the client.
        if (opts->cpu <= 0 && opts->memoryMB <= 0) throw Error("at least one of --cpu or --memory must be specified");
      },
      [deps, opts](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        auto reply = withStep("update deployment resources", [&] {
          return deps->client->updateDeploymentResources(cmd.context(), project.id, args[0], opts->cpu,
                                                         opts->memoryMB);
        });
        // The numbers come from the reply, not from the options, so a flag that was left out shows
        // the platform's value and not 0.
        cmd.out() << fmt::format("Deployment {} updated. CPU: {}, Memory MB: {}\n", text::quoted(reply.appName),
                                 reply.cpu, reply.memoryMB);
      });
  // The flags keep raw pointers into the options object, and their default of 0 is what the check
  // above reads as not given.
  cmd->flags().addInt64("cpu", 0, &opts->cpu, 0, "Number of vCPUs");
  cmd->flags().addInt64("memory", 0, &opts->memoryMB, 0, "Memory in MB");
  return cmd;
}

}  // namespace vorn::cmd
