#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "tui/state/follower.h"
#include "tui/state/log_entry.h"
#include "tui/state/services.h"

namespace vorn::tui {

// How the last follow ended, held for the status line until a key is
// pressed while the status line tells it. It goes before the error and the
// notice that were there when it came; whatever is said after it goes
// before it.
struct FollowEnd {
  ErrorPtr err;  // what the stream broke off with; none when it ended
  ErrorPtr errBefore;
  std::string noticeBefore;
};

// The app's log lines and what narrows or feeds them: the live follow and
// how it ended, the log search with its prompt, and the replica chosen.
struct LogView {
  // A live follow drops the oldest line for every new one.
  std::deque<LogEntry> lines;
  std::shared_ptr<Follower> follow;  // the follow in progress
  // Held until read or the next follow; never set while a follow is in
  // progress. While it holds an error, the lines it ended on stay whatever
  // reloads bring.
  std::optional<FollowEnd> end;
  bool searching = false;  // the search prompt is open
  std::string searchInput;
  std::string search;   // the query whose results are shown; empty for the newest lines
  std::string replica;  // empty for every replica
};

// Bytes of a replica id that the view shows.
inline constexpr size_t kReplicaShown = 8;

}  // namespace vorn::tui
