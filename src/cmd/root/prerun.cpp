#include "cmd/root/prerun.h"

#include "auth/active_workspace.h"
#include "auth/token.h"
#include "base/process.h"
#include "client/client.h"
#include "cmd/shared/build_settings.h"
#include "session/org_lookup.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

namespace {

bool underWorkspaceCommand(const cli::Command& cmd) {
  for (const cli::Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (c->name() == "workspace") return true;
  }
  return false;
}

}  // namespace

bool mcpListening(const cli::Command& cmd) {
  const cli::Flag* listen = cmd.flags().find("listen");
  return cmd.name() == "mcp" && listen != nullptr && !listen->value().empty();
}

WorkspaceSettings activateWorkspace(cli::Command& cmd, const std::string& name) {
  if (underWorkspaceCommand(cmd)) return {};
  std::string wanted = name.empty() ? process::environmentValue("VORN_WORKSPACE") : name;
  auto file = workspace::File::load();
  auto [resolved, ws] = file.active(wanted);
  auth::setActiveWorkspace(resolved);
  if (!ws.project.empty() && cmd.annotation("vornctl/no-workspace-project").empty()) {
    cli::Flag* project = cmd.lookupFlag("project");
    if (project != nullptr && !project->changed()) project->set(ws.project);
  }
  return {ws.server, ws.project, ws.org, ws.orgName};
}

void selectOrg(const Context& ctx, client::Client& client, const std::string& orgFlag,
               const std::string& workspaceOrg) {
  std::string wanted = orgFlag.empty() ? process::environmentValue("VORN_ORG") : orgFlag;
  client.setOrg(wanted.empty() ? workspaceOrg : session::findOrg(ctx, client, wanted).zitadelID);
}

void preRun(cli::Command& cmd, session::Deps& deps, const RootFlags& flags) {
  WorkspaceSettings settings = activateWorkspace(cmd, flags.workspace);
  deps.serverURL = build::ServerURL;
  if (!settings.server.empty()) deps.serverURL = settings.server;
  if (std::string url = process::environmentValue("VORN_API_URL"); !url.empty()) deps.serverURL = url;
  if (!needsAuth(cmd) || mcpListening(cmd)) return;

  std::string given = flags.token.empty() ? process::environmentValue("VORN_TOKEN") : flags.token;
  auth::Token token = given.empty() ? auth::load() : auth::bearerToken(given);
  deps.token = std::make_shared<auth::Token>(token);
  deps.client = std::make_shared<client::Client>(deps.serverURL, build::AuthDomain, build::ClientID, token);
  deps.client->setApproval(flags.approval.empty() ? process::environmentValue("VORN_APPROVAL") : flags.approval);
  selectOrg(cmd.context(), *deps.client, flags.org, settings.org);
}

}  // namespace vorn::cmd
