/*
 * Finds a volume by its exact, case-sensitive name in the project's listing, so that callers get
 * its ID and current state or an error, never an empty result.
 */
#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/volumes/volumes.h"

namespace vorn::cmd {

client::Volume findVolume(const Context& ctx, const session::Deps& deps, const client::Project& project,
                          const std::string& name) {
  auto volumes = withStep("list volumes", [&] { return deps.client->listVolumes(ctx, project.id); });
  for (auto& volume : volumes) {
    // The list is local and discarded on return, so its element can be moved from.
    if (volume.name == name) return std::move(volume);
  }
  throw Error(fmt::format("volume {} not found in project {}", text::quoted(name), text::quoted(project.name)));
}

}  // namespace vorn::cmd
