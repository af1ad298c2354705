/*
 * Settles, before a command runs, which workspace applies and which server it talks to. The chosen
 * workspace becomes the active one for auth, and its project fills in a missing --project flag.
 */
#include "cmd/prerun.h"

#include <cstdlib>

#include "auth/active_workspace.h"
#include "cmd/build_settings.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool underWorkspaceCommand(const cli::Command& cmd) {
  for (const cli::Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (c->name() == "workspace") return true;
  }
  return false;
}

}  // namespace

WorkspaceSettings activateWorkspace(cli::Command& cmd, const std::string& name) {
  // Commands at or below "workspace" leave before the workspace file is loaded, and so get empty
  // settings.
  if (underWorkspaceCommand(cmd)) return {};
  // The name passed in wins over VORN_WORKSPACE.
  std::string wanted = name.empty() ? env("VORN_WORKSPACE") : name;
  auto file = workspace::File::load();
  auto [resolved, ws] = file.active(wanted);
  auth::setActiveWorkspace(resolved);
  if (!ws.project.empty() && cmd.annotation("vornctl/no-workspace-project").empty()) {
    // A --project given by the user stays.
    cli::Flag* project = cmd.lookupFlag("project");
    if (project != nullptr && !project->changed()) project->set(ws.project);
  }
  return {ws.server, ws.project, ws.org, ws.orgName};
}

void preRun(cli::Command& cmd, Deps& deps, const RootFlags& flags) {
  WorkspaceSettings settings = activateWorkspace(cmd, flags.workspace);
  // The last assignment that applies wins: VORN_API_URL over the workspace's server over the
  // built-in URL.
  deps.serverURL = build::ServerURL;
  if (!settings.server.empty()) deps.serverURL = settings.server;
  if (std::string url = env("VORN_API_URL"); !url.empty()) deps.serverURL = url;
  if (!needsAuth(cmd)) return;
}

}  // namespace vorn::cmd
