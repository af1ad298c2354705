/*
 * Gives an empty command for each follow and load call, and visibleAll returns m.all as it stands.
 */
#include "tui/follow.h"

namespace vorn::tui {

Cmd loadAll(Model&) { return {}; }

Cmd openFromAll(Model&) { return {}; }

std::vector<AllRow> visibleAll(const Model& m) { return m.all; }

Cmd startFollow(Model&) { return {}; }

Cmd onLogLine(Model&, const LogLineMsg&) { return {}; }

void onFollowEnd(Model&, const FollowEndMsg&) {}

}  // namespace vorn::tui
