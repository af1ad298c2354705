#include "tui/views/logs.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/draw/value_text.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

std::string shortReplica(const std::string& alloc) { return screenText(alloc.substr(0, kReplicaShown)); }

// What narrows or feeds the lines shown; empty when nothing does.
std::string badges(const Model& m) {
  std::vector<std::string> parts;
  if (!m.log.search.empty()) parts.push_back("search \"" + screenText(m.log.search) + "\" in the last 7 days");
  if (!m.log.replica.empty()) parts.push_back("replica " + shortReplica(m.log.replica));
  if (m.log.follow) parts.push_back("live");
  if (parts.empty()) return {};
  return styled(Style::warn, text::join(parts, " · ") + "  (esc clears)");
}

// Whether the lines come from more than one replica, which the replica
// column then tells apart.
bool severalReplicas(const Model& m) {
  const std::string* first = nullptr;
  for (const client::LogLine& line : m.log.lines) {
    if (line.alloc.empty()) continue;
    if (first == nullptr) {
      first = &line.alloc;
    } else if (line.alloc != *first) {
      return true;
    }
  }
  return false;
}

// The shown lines from the newest back, at most limit of them: a frame needs
// only the ones that fit, and the log may hold thousands.
std::vector<const LogEntry*> newestShown(const Model& m, size_t limit) {
  std::vector<const LogEntry*> found;
  for (auto it = m.log.lines.rbegin(); it != m.log.lines.rend() && found.size() < limit; ++it) {
    if (logShown(m, *it)) found.push_back(&*it);
  }
  return found;
}

}  // namespace

// A window of room() lines, fewer when the screen leaves less, that ends
// `scroll` lines above the newest; when scrolled past the oldest it shows
// the oldest line alone.
Lines viewLogs(const Model& m, int above) {
  Lines lines;
  if (std::string b = badges(m); !b.empty()) lines.push_back(b);
  bool replicaColumn = severalReplicas(m);
  size_t scroll = static_cast<size_t>(std::max(0, m.scroll));
  const int besides = above + static_cast<int>(lines.size()) + (m.scroll > 0 ? 1 : 0);
  size_t rows = static_cast<size_t>(windowRows(m, besides));
  std::vector<const LogEntry*> newest = newestShown(m, scroll + rows);
  if (newest.empty()) {
    lines.push_back(styled(Style::dim, "No logs."));
    return lines;
  }
  // Fewer than asked for means all of them were found.
  size_t below = std::min(scroll, newest.size() - 1);
  size_t oldest = std::min(below + rows, newest.size());
  for (size_t i = oldest; i-- > below;) {
    const LogEntry& line = *newest[i];
    std::string prefix = clockTime(line.time.toTimePoint());
    if (replicaColumn) prefix += " " + shortReplica(line.alloc);
    lines.push_back(styled(Style::dim, prefix) + " " + screenTextUpTo(line.text, m.width));
  }
  if (m.scroll > 0) lines.push_back(styled(Style::dim, fmt::format("… {} newer lines below", below)));
  return lines;
}

}  // namespace vorn::tui
