#pragma once

#include <string_view>

#include "tui/state/model.h"

// The live logs of the open app.
namespace vorn::tui {

// What the status line tells of a follow whose stream ended.
inline constexpr std::string_view kFollowEnded = "Live logs ended";

// Starts following the open app's log stream.
Cmd startFollow(Model& m);
// Cancels a live-log follow in progress and drops it, with how the last
// follow ended (dropFollowEnd).
void stopFollow(Model& m);
Cmd onLogLine(Model& m, LogLineMsg msg);
void onFollowEnd(Model& m, const FollowEndMsg& msg);
// Drops how the last follow ended; for a key pressed while the status line
// tells it, and once the follow's lines go. A clean end stays as the
// notice, for what comes next to keep or replace as it does any notice.
void dropFollowEnd(Model& m);
// Whether an error or a notice was said after the last follow ended, which
// the status line tells before the end.
bool saidSinceFollowEnd(const Model& m);
// Whether the Logs tab holds followed lines that a reload must leave: a
// follow is in progress, or one broke off and that is not yet read.
bool holdsFollowedLines(const Model& m);

}  // namespace vorn::tui
