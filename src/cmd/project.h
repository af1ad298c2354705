#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "cli/command.h"
#include "client/records.h"
#include "cmd/deps.h"

namespace vorn::cmd {

// The caller's project of exactly that name (letter case counts); the first
// one when the platform lists several.
client::Project resolveProject(const Context& ctx, const Deps& deps, std::string_view name);

// Declares the required local --project flag ("Project name (required)").
void projectFlag(cli::Command& cmd, std::string* target);

}  // namespace vorn::cmd
