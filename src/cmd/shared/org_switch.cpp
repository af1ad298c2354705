/*
 * Records the chosen organisation in the workspace file, editing and storing the entry within one
 * File::change call.
 */
#include "cmd/shared/org_switch.h"

#include <string>

#include "base/process.h"
#include "workspace/workspace.h"

namespace vorn::cmd {

void saveWorkspaceOrg(const cli::Command& cmd, const client::MyOrg& org) {
  const cli::Flag* flag = cmd.root().persistentFlags().find("workspace");
  std::string name = flag != nullptr ? flag->value() : "";
  if (name.empty()) name = process::environmentValue("VORN_WORKSPACE");
  workspace::File::change([&](workspace::File& file) {
    auto [resolved, ws] = file.active(name);
    ws.org = org.zitadelID;
    ws.orgName = org.name;
    // Stored under the name that active() resolved, since the requested name may be empty.
    file.workspaces[resolved] = ws;
  });
}

}  // namespace vorn::cmd
