#pragma once

#include <vector>

#include "tui/state/model.h"

// Live logs and the All apps tab.
namespace vorn::tui {

// Loads the newest deployment of every app of the model's projects.
Cmd loadAll(Model& m);
// Opens the app of the All apps row under the cursor on the app screen.
Cmd openFromAll(Model& m);
std::vector<AllRow> visibleAll(const Model& m);

// Starts following the open app's log stream.
Cmd startFollow(Model& m);
Cmd onLogLine(Model& m, LogLineMsg msg);
void onFollowEnd(Model& m, const FollowEndMsg& msg);

}  // namespace vorn::tui
