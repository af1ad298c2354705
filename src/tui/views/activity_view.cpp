/*
 * Draws the session's command history as a heading, a gap and a body, walking m.activity from its
 * end because the newest entry stands last.
 */
#include "tui/views/activity_view.h"

#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/draw/value_text.h"

namespace vorn::tui {

namespace {

// An unfinished entry is shown as running before its error is looked at.
std::string stateText(const Activity& entry) {
  if (!entry.done) return styled(Style::dim, "running");
  if (!entry.err) return styled(Style::ok, "ok");
  return styled(Style::err, screenText(entry.err->message()));
}

Lines activityEntries(const Model& m) {
  if (m.activity.empty()) return {styled(Style::dim, "Nothing run yet.")};
  Lines lines;
  // Caps the work for a long history: with an overlayRoom of 10, at most 16 entries are turned
  // into text.
  const size_t shown = static_cast<size_t>(overlayRoom(m) + 6);
  for (auto it = m.activity.rbegin(); it != m.activity.rend() && lines.size() < shown; ++it) {
    lines.push_back(styled(Style::dim, clockTime(it->at)) + "  vornctl " + screenText(it->cmd) + "  " +
                    stateText(*it));
  }
  return lines;
}

}  // namespace

std::vector<Block> viewActivity(const Model& m) {
  return {
      Block{.lines = {styled(Style::title, "Activity") + styled(Style::dim, "  what this session ran, newest first")},
            .yield = Yield::heading},
      gap(), Block{.lines = activityEntries(m), .yield = Yield::body}};
}

}  // namespace vorn::tui
