#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "tui/state/follower.h"
#include "tui/state/log_entry.h"
#include "tui/state/services.h"

namespace vorn::tui {

// The app's log lines and what narrows or feeds them: the live follow and
// how it ended, the log search with its prompt, and the replica chosen.
struct LogView {
  // A live follow drops the oldest line for every new one.
  std::deque<LogEntry> lines;
  std::shared_ptr<Follower> follow;  // the follow in progress
  // The error the last follow ended with. It stays, and the lines it ended
  // on stay, whatever reloads bring, until a key is pressed while it is on
  // the status line, or the next follow; never set while a follow is in
  // progress.
  ErrorPtr followError;
  bool searching = false;  // the search prompt is open
  std::string searchInput;
  std::string search;   // the query whose results are shown; empty for the newest lines
  std::string replica;  // empty for every replica
};

// Bytes of a replica id that the view shows.
inline constexpr size_t kReplicaShown = 8;

}  // namespace vorn::tui
