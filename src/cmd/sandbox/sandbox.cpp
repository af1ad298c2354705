/*
 * Builds the sandbox command group together with its create and list commands, and attaches the
 * children that sandbox.h declares. Create checks its input locally, looks up the project and then
 * calls the client, while list fetches the project's deployments and keeps those that are
 * sandboxes. The factories only assemble commands: the work happens later in the run closures, so
 * these capture deps and the options by value.
 */
#include "cmd/sandbox/sandbox.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/pipeline/outcome.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/name_checks.h"
#include "cmd/shared/project_command.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

// A size of 0 stands for "not given", matching the defaults the flags are registered with below.
// An explicit --cpu 0 therefore cannot be told from a missing flag.
struct CreateOptions {
  std::string project;
  int64_t cpu = 0;
  int64_t memoryMB = 0;
  int64_t diskGB = 0;
  std::vector<std::string> secrets;
};

// Each key names a project secret, which the platform fills in.
client::TextMap secretReferences(const std::vector<std::string>& keys) {
  client::TextMap env;
  // "--secret DB_URL" becomes the entry DB_URL = "secret:DB_URL", so the secret's value never
  // passes through this program. A key given twice lands on the same entry and counts once.
  for (const auto& key : keys) env[key] = "secret:" + key;
  return env;
}

// Built by hand, not with projectCommand: the name and the secrets are
// checked before the project is looked up.
std::unique_ptr<cli::Command> sandboxCreateCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<CreateOptions>();
  auto cmd = cli::Command::make({
      .use = "create <name> --project <project> [--cpu N] [--memory MB] [--disk GB] [--secret KEY ...]",
      .shortHelp = "Create a sandbox",
      .longHelp = "Create a sandbox. Without flags the server picks its defaults (1 vCPU, 2048 MB memory,\n"
                  "20 GB disk). Each --secret KEY puts the project secret KEY into the sandbox's environment.",
      .args = cli::exactArgs(1),
      .run = [deps, opts](cli::Command& cmd, const cli::Args& args) {
        const std::string& name = args[0];
        validateAppName(name);
        client::TextMap env = secretReferences(opts->secrets);
        // Runs on the finished map, so it sees the keys and their "secret:KEY" references, not the
        // values behind them.
        validateEnv(env);
        const Context& ctx = cmd.context();
        // Kept outside the try block, so a failed lookup reaches the user as it is and does not go
        // through deploymentError, which needs the name of a project already found.
        auto project = session::resolveProject(ctx, *deps, opts->project);
        try {
          // Sizes of 0 and an empty environment are left out: the platform's defaults.
          deps->client->createSandbox(ctx, project.id,
                                      {.appName = name,
                                       .cpu = opts->cpu,
                                       .memoryMB = opts->memoryMB,
                                       .diskGB = opts->diskGB,
                                       .env = std::move(env)});
        } catch (...) {
          // The handler has no throw of its own, so it relies on this call to throw. If it
          // returned, control would go on to the message that the sandbox was created.
          deploymentError(project.name);
        }
        // The suggested command repeats the --project value as the user gave it, not the name from
        // the lookup, since that value has just been resolved successfully.
        cmd.out() << fmt::format("Sandbox {} created. Open it with: vornctl sandbox console {} --project {}\n",
                                 text::quoted(name), text::visible(name), text::visible(opts->project));
      },
  });
  projectFlag(*cmd, &opts->project);
  auto& flags = cmd->flags();
  flags.addInt64("cpu", 0, &opts->cpu, 0, "vCPUs (server default if unset)");
  flags.addInt64("memory", 0, &opts->memoryMB, 0, "Memory in MB (server default if unset)");
  flags.addInt64("disk", 0, &opts->diskGB, 0, "Disk size in GB (server default if unset)");
  flags.addList("secret", 0, &opts->secrets, {}, "Project secret to put in the environment, by key (repeatable)");
  return cmd;
}

std::unique_ptr<cli::Command> sandboxListCmd(session::DepsPtr deps) {
  // projectCommand hands the closure a project that is already looked up, so the body starts from
  // project.id. Create cannot use it because of the order of its checks.
  return projectCommand(
      deps,
      {.use = "list --project <project>", .shortHelp = "List the sandboxes of a project", .args = cli::noArgs()},
      [deps](cli::Command& cmd, const cli::Args&, const client::Project& project) {
        // The request is for deployments of the project, not for sandboxes alone, so the selection
        // by kind is made on this side, in the order the list came in.
        auto deployments =
            withStep("list sandboxes", [&] { return deps->client->listDeployments(cmd.context(), project.id); });
        std::vector<client::Deployment> sandboxes;
        std::copy_if(deployments.begin(), deployments.end(), std::back_inserter(sandboxes),
                     [](const client::Deployment& d) { return d.kind == "sandbox"; });
        // Tests the filtered list: a project that has other deployments but no sandbox gets this
        // message too. Returning here also avoids a table with nothing but its header.
        if (sandboxes.empty()) {
          cmd.out() << "No sandboxes in this project.\n";
          return;
        }
        TableWriter table(cmd.out());
        table.row({"NAME", "STATUS", "CPU", "MEM(MB)", "CREATED"});
        for (const auto& d : sandboxes) {
          table.row({d.appName, d.status, std::to_string(d.cpu), std::to_string(d.memoryMB), d.createdAt});
        }
        table.flush();
      });
}

}  // namespace

// The group has no run closure and only carries help text and children. A new sandbox command has
// to be added below to be reachable.
std::unique_ptr<cli::Command> sandboxCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({
      .use = "sandbox",
      .shortHelp = "Persistent Linux VMs to work in",
      .longHelp =
          "A sandbox is a persistent Linux VM from the official base image, billed like any\n"
          "deployment. Open it with \"console\" or run one command with \"exec\".\n\n"
          "Everything on your sandbox's filesystem survives stop, start, restarts and host moves until you "
          "`reset` or `delete` the sandbox. Running processes do not survive a stop or a host failure. A "
          "hardware failure can lose only the last seconds of unflushed writes. If your balance stays "
          "exhausted for 30 days, the sandbox and its data are deleted; the debt remains.\n\n"
          "During the trial the storage behind a sandbox has a single replica.\n\n"
          "\"sandbox console\" attaches to a tmux session (\"tmux new -A -s main\"), so laptop sleep,\n"
          "network loss and session limits do not end your work: reconnecting returns to it.\n\n"
          "It needs an interactive login: run \"vornctl login\". A personal access token (--token) is\n"
          "refused.",
      .example = "  vornctl sandbox create dev --project shop\n"
                 "  vornctl sandbox console dev --project shop\n"
                 "  vornctl sandbox exec dev --project shop -- git --version",
  });
  cmd->add(sandboxCreateCmd(deps));
  cmd->add(sandboxListCmd(deps));
  // One factory serves both start and stop, and the enum value selects which of the two commands
  // it builds.
  cmd->add(sandboxLifecycleCmd(deps, SandboxTransition::start));
  cmd->add(sandboxLifecycleCmd(deps, SandboxTransition::stop));
  cmd->add(sandboxDeleteCmd(deps));
  cmd->add(sandboxResetCmd(deps));
  cmd->add(sandboxConsoleCmd(deps));
  cmd->add(sandboxExecCmd(deps));
  return cmd;
}

}  // namespace vorn::cmd
