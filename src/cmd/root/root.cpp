#include "cmd/root/root.h"

#include <cstdlib>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "base/output_streams.h"
#include "cmd/root/prerun.h"
#include "cmd/shared/build_settings.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

namespace {

const std::set<std::string> noAuthCommands = {
    "login", "signup", "validate", "init", "version", "help", "completion", "workspace", "__complete",
    "__completeNoDesc",
};

}  // namespace

bool needsAuth(const cli::Command& cmd) {
  if (cmd.parent() == nullptr && !rootOpensView()) return false;
  for (const cli::Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (noAuthCommands.count(c->name()) > 0) return false;
  }
  return true;
}

std::unique_ptr<cli::Command> newRootCmd() {
  auto deps = std::make_shared<session::Deps>();
  auto flags = std::make_shared<RootFlags>();
  auto root = cli::Command::make({
      .use = "vornctl",
      .shortHelp = "vornctl — CLI for the vorn PaaS",
      .run = rootRunFunc(deps),
  });
  root->setPersistentPreRun([deps, flags](cli::Command& cmd, const cli::Args&) { preRun(cmd, *deps, *flags); });

  root->add(balanceCmd(deps));
  root->add(pricingCmd(deps));
  root->add(billingCmd(deps));
  root->add(loginCmd());
  root->add(signupCmd());
  root->add(orgsCmd(deps));
  root->add(projectsCmd(deps));
  root->add(deploymentsCmd(deps));
  root->add(appExecCmd(deps));
  root->add(appConsoleCmd(deps));
  root->add(sandboxCmd(deps));
  root->add(membersCmd(deps));
  root->add(auditCmd(deps));
  root->add(notificationsCmd(deps));
  root->add(acceptInviteCmd(deps));
  root->add(deployCmd(deps));
  root->add(previewCmd(deps));
  root->add(jobsCmd(deps));
  root->add(ciCmd(deps));
  root->add(logsCmd(deps));
  root->add(volumesCmd(deps));
  root->add(dbCmd(deps));
  root->add(domainsCmd(deps));
  root->add(networkCmd(deps));
  root->add(secretsCmd(deps));
  root->add(tokensCmd(deps));
  root->add(agentsCmd(deps));
  root->add(approvalsCmd(deps));
  root->add(mcpCmd(deps));
  root->add(teamsCmd(deps));
  root->add(tuiCmd(deps));
  root->add(versionCmd());
  root->add(validateCmd());
  root->add(initCmd());
  root->add(workspaceCmd());

  auto& persistent = root->persistentFlags();
  persistent.addText("token", 0, &flags->token, "", "Authenticate using a personal access token (or set VORN_TOKEN)");
  persistent.addText("approval", 0, &flags->approval, "",
                     "Send this approval id with the request, after a person approved it (or set VORN_APPROVAL)");
  persistent.addText("org", 0, &flags->org, "",
                     "Organisation to act in, by name or id, when you belong to several (or set VORN_ORG)");
  persistent.addText("workspace", 0, &flags->workspace, "",
                     "Workspace to use for this command (default: VORN_WORKSPACE, then the active one)");
  root->setVersion(fmt::format("vornctl {}\n", build::Version));
  return root;
}

void Execute(int argc, char** argv) {
  // Left to the end of the process on purpose: tearing the tree down node by
  // node costs a tenth of a short run and frees nothing the exit would not.
  keepStandardOutputErrors();
  cli::Command& root = *newRootCmd().release();
  cli::Args args(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    cli::execute(root, args);
  } catch (...) {
    auto error = captureError(std::current_exception());
    std::cout.flush();
    if (const auto* exit = findError<ExitCodeError>(*error)) std::exit(exit->code());
    std::cerr << "Error: " << error->message() << std::endl;
    std::exit(1);
  }
}

}  // namespace vorn::cmd
