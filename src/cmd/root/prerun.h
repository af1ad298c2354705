#pragma once

#include <string>

#include "base/context.h"
#include "cli/command.h"
#include "client/client.h"
#include "cmd/root/root.h"
#include "session/deps.h"

namespace vorn::cmd {

// What the active workspace gives a command.
struct WorkspaceSettings {
  std::string server;
  std::string project;
  std::string org;
  std::string orgName;
};

// Resolves the active workspace (the --workspace value, else VORN_WORKSPACE,
// else the file's current one, else "default"), records its name for the
// sign-in store and fills an unset --project from it. Commands under
// "workspace" get nothing and record nothing.
WorkspaceSettings activateWorkspace(cli::Command& cmd, const std::string& name);

// Whether the command is the tool server in HTTP mode, which signs every
// request in with that request's own token.
bool mcpListening(const cli::Command& cmd);

// Selects the organisation a command acts in: the --org value, else
// VORN_ORG, looked up among the caller's organisations; else the
// workspace's stored one, unchanged.
void selectOrg(const Context& ctx, client::Client& client, const std::string& orgFlag,
               const std::string& workspaceOrg);

// The root's persistent pre-run: workspace, API endpoint, credentials,
// client, approval id, organisation.
void preRun(cli::Command& cmd, session::Deps& deps, const RootFlags& flags);

}  // namespace vorn::cmd
