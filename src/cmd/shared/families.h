#pragma once

#include <memory>

#include "cli/command.h"
#include "session/deps.h"

// The builders of the root's children, one per command family.
namespace vorn::cmd {

std::unique_ptr<cli::Command> balanceCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> pricingCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> billingCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> loginCmd();
std::unique_ptr<cli::Command> signupCmd();
std::unique_ptr<cli::Command> orgsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> projectsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> appExecCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> appConsoleCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> sandboxCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> membersCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> auditCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> notificationsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> acceptInviteCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> deployCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> previewCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> jobsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> ciCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> logsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> volumesCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> dbCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> domainsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> networkCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> secretsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> tokensCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> agentsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> approvalsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> teamsCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> mcpCmd(session::DepsPtr deps);
// "vornctl tui": the view, whether or not the terminal is a console.
std::unique_ptr<cli::Command> tuiCmd(session::DepsPtr deps);
std::unique_ptr<cli::Command> versionCmd();
std::unique_ptr<cli::Command> validateCmd();
std::unique_ptr<cli::Command> initCmd();
std::unique_ptr<cli::Command> workspaceCmd();

// The root's own run: the view in a console, else the root's help.
cli::RunFunc rootRunFunc(session::DepsPtr deps);
// Whether the root's own run opens the view: in an interactive session on a
// terminal that can address the cursor (TERM is not "dumb").
bool rootOpensView();

}  // namespace vorn::cmd
