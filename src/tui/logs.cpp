/*
 * Draws the log pane as styled lines: a badge line for an active search, replica or live follow,
 * then a window of log lines, then a count of the newer ones below. Ids and log text go through
 * screenText before they join a line.
 */
#include <fmt/format.h>

#include <set>

#include "base/text.h"
#include "tui/draw.h"
#include "tui/layout.h"
#include "tui/navigation.h"
#include "tui/screen_text.h"
#include "tui/style.h"
#include "tui/value_text.h"

namespace vorn::tui {

namespace {

constexpr size_t kReplicaShown = 8;  // bytes of a replica id

std::string shortReplica(const std::string& alloc) { return screenText(alloc.substr(0, kReplicaShown)); }

// What narrows or feeds the lines shown; empty when nothing does.
std::string badges(const Model& m) {
  std::vector<std::string> parts;
  if (!m.logSearch.empty()) parts.push_back("search \"" + screenText(m.logSearch) + "\" in the last 7 days");
  if (!m.replica.empty()) parts.push_back("replica " + shortReplica(m.replica));
  if (m.follow) parts.push_back("live");
  if (parts.empty()) return {};
  return styled(Style::warn, text::join(parts, " · ") + "  (esc clears)");
}

// Counts distinct non-empty replica ids over m.logs, not over the lines that visibleLogs leaves.
size_t replicaCount(const Model& m) {
  std::set<std::string> seen;
  for (const client::LogLine& line : m.logs) {
    if (!line.alloc.empty()) seen.insert(line.alloc);
  }
  return seen.size();
}

}  // namespace

// A window of room() lines that ends `scroll` lines above the newest.
Lines viewLogs(const Model& m) {
  Lines lines;
  if (std::string b = badges(m); !b.empty()) lines.push_back(b);
  bool replicaColumn = replicaCount(m) >= 2;
  std::vector<client::LogLine> shown = visibleLogs(m);
  if (shown.empty()) {
    lines.push_back(styled(Style::dim, "No logs."));
    return lines;
  }
  int count = static_cast<int>(shown.size());
  int end = count - m.scroll;
  if (end <= 0) end = 1;
  int start = std::max(0, end - room(m));
  for (int i = start; i < end; ++i) {
    const client::LogLine& line = shown[static_cast<size_t>(i)];
    std::string prefix = clockTime(line.time.toTimePoint());
    if (replicaColumn) prefix += " " + shortReplica(line.alloc);
    lines.push_back(styled(Style::dim, prefix) + " " + screenText(line.text));
  }
  if (m.scroll > 0) lines.push_back(styled(Style::dim, fmt::format("… {} newer lines below", count - end)));
  return lines;
}

}  // namespace vorn::tui
