/*
 * Declares one builder per top-level command, each handing its caller sole ownership of the
 * finished command. Those for login, signup, version, validate, init and workspace take no
 * arguments; the others take the dependencies, which must therefore exist before the command tree
 * is put together.
 */
#pragma once

#include <memory>

#include "cli/command.h"
#include "cmd/deps.h"

// The builders of the root's children, one per command family.
namespace vorn::cmd {

std::unique_ptr<cli::Command> loginCmd();
std::unique_ptr<cli::Command> signupCmd();
std::unique_ptr<cli::Command> orgsCmd(DepsPtr deps);
std::unique_ptr<cli::Command> deploymentsCmd(DepsPtr deps);
std::unique_ptr<cli::Command> appExecCmd(DepsPtr deps);
std::unique_ptr<cli::Command> appConsoleCmd(DepsPtr deps);
std::unique_ptr<cli::Command> deployCmd(DepsPtr deps);
std::unique_ptr<cli::Command> previewCmd(DepsPtr deps);
std::unique_ptr<cli::Command> jobsCmd(DepsPtr deps);
std::unique_ptr<cli::Command> ciCmd(DepsPtr deps);
std::unique_ptr<cli::Command> volumesCmd(DepsPtr deps);
std::unique_ptr<cli::Command> dbCmd(DepsPtr deps);
std::unique_ptr<cli::Command> networkCmd(DepsPtr deps);
std::unique_ptr<cli::Command> versionCmd();
std::unique_ptr<cli::Command> validateCmd();
std::unique_ptr<cli::Command> initCmd();
std::unique_ptr<cli::Command> workspaceCmd();

}  // namespace vorn::cmd
