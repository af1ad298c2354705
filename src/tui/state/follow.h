#pragma once

#include "tui/state/model.h"

// The live logs of the open app.
namespace vorn::tui {

// Starts following the open app's log stream.
Cmd startFollow(Model& m);
// Cancels a live-log follow in progress and drops it.
void stopFollow(Model& m);
Cmd onLogLine(Model& m, LogLineMsg msg);
void onFollowEnd(Model& m, const FollowEndMsg& msg);

}  // namespace vorn::tui
