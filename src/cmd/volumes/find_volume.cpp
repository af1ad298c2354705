#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/volumes/volumes.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

FoundVolume findVolume(const Context& ctx, const session::Deps& deps, const std::string& project,
                       const std::string& name) {
  auto found = session::resolveProject(ctx, deps, project);
  auto volumes = withStep("list volumes", [&] { return deps.client->listVolumes(ctx, found.id); });
  for (auto& volume : volumes) {
    if (volume.name == name) return {std::move(found), std::move(volume)};
  }
  throw Error(fmt::format("volume {} not found in project {}", text::quoted(name), text::quoted(project)));
}

}  // namespace vorn::cmd
