#pragma once

#include <memory>
#include <string>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// The values of the root's persistent flags, read by the pre-run.
struct RootFlags {
  std::string token;
  std::string approval;
  std::string org;
  std::string workspace;
};

// The whole command tree with an empty session::Deps and the pre-run installed.
std::unique_ptr<cli::Command> newRootCmd();

// Whether the command needs a sign-in: not for the root when it shows its
// help (outside a console, or on a terminal that cannot address the cursor),
// nor for anything under a command of the no-sign-in set.
bool needsAuth(const cli::Command& cmd);

// Runs the tree on the process arguments and ends the process on error:
// an ExitCodeError anywhere in the chain gives its code and no text, any
// other error "Error: <message>" and status 1.
void Execute(int argc, char** argv);

}  // namespace vorn::cmd
