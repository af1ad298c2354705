#pragma once

#include <iosfwd>
#include <string_view>

#include "base/context.h"
#include "projectfile/vorn_config.h"
#include "session/deps.h"

namespace vorn::cmd {

// The deploy step for [[databases]]: checks the declared databases of
// config's app (as named after a preview rewrite), refuses a database
// variable that [env] already sets, makes sure each database exists and
// runs (progress on out), and gives [env] each database's variable as a
// "secret:" reference to its URL. Does nothing without [[databases]]. Throws
// "vorn.toml: …" for a bad declaration and provision's errors unchanged.
void provisionDatabases(const Context& ctx, const session::Deps& deps, std::ostream& out, std::string_view projectID,
                        projectfile::VornConfig& config);

}  // namespace vorn::cmd
