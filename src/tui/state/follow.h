#pragma once

#include "tui/state/model.h"

// The live logs of the open app.
namespace vorn::tui {

// Starts following the open app's log stream.
Cmd startFollow(Model& m);
// Cancels a live-log follow in progress and drops it, with the error a
// follow ended with.
void stopFollow(Model& m);
Cmd onLogLine(Model& m, LogLineMsg msg);
void onFollowEnd(Model& m, const FollowEndMsg& msg);
// Takes down the error a follow ended with; for a key pressed while it is
// on screen.
void dismissFollowError(Model& m);
// Whether the Logs tab holds followed lines that a reload must leave: a
// follow is in progress, or one ended with an error not yet taken down.
bool holdsFollowedLines(const Model& m);

}  // namespace vorn::tui
