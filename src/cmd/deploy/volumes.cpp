/*
 * Turns the volume entries of the project file into the attachments a deployment carries, and asks
 * for consent when there are some. Resolving fetches the project's volumes once and matches them
 * by name on this side. The list it returns is what the question is decided on, so resolving has
 * to come first.
 */
#include "cmd/deploy/volumes.h"

#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/confirm.h"

namespace vorn::cmd {

std::vector<client::VolumeAttachment> resolveVolumes(const Context& ctx, const session::Deps& deps, std::ostream& out,
                                                     std::string_view projectID,
                                                     const projectfile::VornConfig& config,
                                                     std::string_view projectName) {
  // Without entries no request is made, so an app that uses no volumes does not depend on the
  // volume list being available.
  if (config.volumes.empty()) return {};
  auto volumes = withStep("list volumes", [&] { return deps.client->listVolumes(ctx, projectID); });
  std::vector<client::VolumeAttachment> attachments;
  for (const auto& wanted : config.volumes) {
    auto found = std::find_if(volumes.begin(), volumes.end(), [&](const auto& v) { return v.name == wanted.name; });
    // The first missing name ends the whole step: with two missing entries only the earlier one is
    // reported, and no partial list is returned.
    if (found == volumes.end()) {
      throw Error(fmt::format("volume {} not found; create it first with: vornctl volumes create {} --size <gb> "
                              "--project {}",
                              text::quoted(wanted.name), text::visible(wanted.name), text::visible(projectName)));
    }
    // The entry is still attached after the warning. The status is as old as the list request
    // above, so it is no basis for refusing here.
    if (found->status == "attached") {
      out << fmt::format("Warning: volume {} is currently attached to another deployment; the API will enforce "
                         "this.\n",
                         text::quoted(wanted.name));
    }
    attachments.push_back({.volumeID = found->id, .mountPath = wanted.mount});
  }
  return attachments;
}

bool confirmVolumes(const Context& ctx, cli::Command& cmd, const std::vector<client::VolumeAttachment>& attachments,
                    bool yes) {
  if (attachments.empty()) return true;
  return confirmDestructive(ctx, cmd, yes, "deploying an app with volumes attached",
                            "Warning: this app has volumes attached.\n"
                            "If an active deployment exists it will be stopped before the new one starts, causing "
                            "brief downtime.\n"
                            "Continue?");
}

}  // namespace vorn::cmd
