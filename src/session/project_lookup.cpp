/*
 * Fetches the caller's projects and returns a copy of the first whose name matches; when none
 * does, the error spells out the command that would create it, with the name filled in.
 */
#include "session/project_lookup.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"

namespace vorn::session {

client::Project resolveProject(const Context& ctx, const Deps& deps, std::string_view name) {
  auto projects = withStep("list projects", [&] { return deps.client->listProjects(ctx); });
  for (const auto& project : projects) {
    if (project.name == name) return project;
  }
  throw Error(fmt::format("project {} not found — create it first with: vornctl projects create {}",
                          text::quoted(name), text::visible(name)));
}

}  // namespace vorn::session
