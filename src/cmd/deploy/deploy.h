#pragma once

#include <string>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

struct DeployOptions {
  std::string project;
  std::string image;    // deploy this one instead of building
  std::string preview;  // deploy as <app>-<preview>
  std::string ttl;      // a preview's lifetime
  bool stage = false;
  bool yes = false;
};

// Deploys vorn.toml of the current folder: checks the file, resolves the
// project and its volumes, asks about volumes, brings the outbound list in
// line, builds and pushes the image (or takes --image), asks the platform
// for the deployment and waits until it serves (not with --stage).
// Interrupt and termination cancel it: a running engine is stopped, and the
// error names the step.
void runDeploy(cli::Command& cmd, const session::Deps& deps, const DeployOptions& opts);

}  // namespace vorn::cmd
