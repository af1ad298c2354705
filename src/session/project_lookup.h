#pragma once

#include <string_view>

#include "base/context.h"
#include "client/records.h"
#include "session/deps.h"

namespace vorn::session {

// The caller's project of exactly that name (letter case counts); the first
// one when the platform lists several.
client::Project resolveProject(const Context& ctx, const Deps& deps, std::string_view name);

}  // namespace vorn::session
