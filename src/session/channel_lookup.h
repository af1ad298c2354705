#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "session/deps.h"

namespace vorn::session {

// The ids of the organisation's alert channels with these names (exact, in
// the order given; of two channels with one name the later listed wins).
// The single name "none" gives no ids without asking the platform: it is
// the e-mail-only choice of alert rules.
std::vector<std::string> channelIDs(const Context& ctx, const Deps& deps, const std::vector<std::string>& names);

}  // namespace vorn::session
