/*
 * Builds one styled line per event, in the model's order, and stops reading once room(m) lines are
 * kept.
 */
#include "tui/views/events.h"

#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/draw/value_text.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

std::string eventLine(const client::DeploymentEvent& e) {
  std::string line =
      padRight(shortTime(e.createdAt), 20) + " " + padRight(screenText(e.action), 12) + " " + outcomeText(e.outcome);
  if (!e.detail.empty()) line += "  " + screenText(e.detail);
  if (!e.actor.empty()) line += styled(Style::dim, "  by " + screenText(e.actor));
  return line;
}

}  // namespace

// The events that pass the filter, `scroll` of them skipped from the top.
Lines viewEvents(const Model& m) {
  Lines lines;
  int skip = m.scroll;
  int rows = room(m);
  for (const client::DeploymentEvent& e : m.events) {
    if (static_cast<int>(lines.size()) >= rows) break;
    std::string line = eventLine(e);
    // The filter sees the line as drawn but without its styling, so it can also match the
    // shortened time, the outcome text or the "by" before an actor.
    if (!match(m, plainText(line))) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    lines.push_back(std::move(line));
  }
  // Also reached when the filter matches nothing or scroll skips every match.
  if (lines.empty()) lines.push_back(styled(Style::dim, "No events."));
  return lines;
}

}  // namespace vorn::tui
