#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "base/context.h"

// The palette history, kept from one run of the view to the next.
namespace vorn::cmd {

// "tui-history" in the configuration folder. Throws when the home folder is unknown.
std::string historyFile();

// The stored lines, oldest first; empty when the file cannot be read. A file
// refused for what it is (no regular file, or larger than 200 long entries
// take) is reported on warnings, "Warning: " and what to do about it.
std::vector<std::string> loadHistory(std::ostream& warnings);

// Adds the newest of the view's entries, the line just run, to the lines
// the file holds now (not twice in a row, the newest kHistoryKept kept),
// under the file's lock, so that two views at once keep each other's lines.
// Writes them one a line, atomically with mode 0600 in a folder of mode 0700,
// leaving out every line that passes a token. The view calls it on a task of
// its own, so the wait for the lock (its usual bound, or until ctx ends)
// holds up nothing on screen. A failure is dropped: the view goes on
// without it.
void saveHistory(const Context& ctx, const std::vector<std::string>& entries);

}  // namespace vorn::cmd
