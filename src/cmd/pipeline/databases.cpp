#include "cmd/pipeline/databases.h"

#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "managed/client_api.h"
#include "managed/provision.h"

namespace vorn::cmd {

void provisionDatabases(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                        projectfile::VornConfig& config) {
  if (config.databases.empty()) return;

  std::vector<managed::Spec> declared;
  for (const auto& db : config.databases) {
    declared.push_back(
        {.name = db.name, .engine = db.engine, .version = db.versionString(), .sizeGB = db.sizeGB, .env = db.env});
  }
  auto specs = withStep("vorn.toml", [&] { return managed::validate(config.app.name, declared); });

  for (const auto& spec : specs) {
    if (config.env.count(spec.env) > 0) {
      throw Error(fmt::format(
          "vorn.toml: [env] already sets {}, which database {} would receive its URL as; rename one of them "
          "(database env = \"...\")",
          text::visible(spec.env), text::quoted(spec.name)));
    }
  }

  managed::ClientAPI api(*deps.client);
  auto results = managed::provision(
      ctx, api, projectID, config.app.name, specs, managed::Duration::zero(), managed::Duration::zero(),
      [&out](const std::string& text) { out << text << std::flush; }, nullptr);
  for (const auto& result : results) config.env[result.envVar] = result.envValue;
}

}  // namespace vorn::cmd
