#pragma once

#include <string_view>

#include "base/context.h"
#include "client/records.h"
#include "session/deps.h"

namespace vorn::session {

// The team a typed text names: its id, else its name exactly, else its name
// ignoring case when only one team has it. Throws when the text names no
// team or several.
client::Team resolveTeam(const Context& ctx, const Deps& deps, std::string_view text);

}  // namespace vorn::session
