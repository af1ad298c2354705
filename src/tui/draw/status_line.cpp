#include "tui/draw/status_line.h"

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/command_line.h"
#include "tui/state/mode.h"

namespace vorn::tui {

namespace {

std::string question(const Model& m) {
  switch (m.confirm) {
    case Question::restart:
      return "Restart " + m.app.appName + "? (y/n)";
    case Question::run:
      return confirmText(m);
    case Question::console:
      return "Console access is off for " + m.app.appName + ". Turn it on and open a console? (y/n)";
    case Question::none:
      break;
  }
  return {};
}

// A question comes first: the next key answers it, whatever else is going
// on. Then the prompt being typed in, then a load the user waits for; any
// error waits behind those.
std::string aheadOfErrors(const Model& m) {
  if (m.confirm != Question::none) return styled(Style::warn, screenText(question(m)));
  if (m.filtering) return styled(Style::warn, "/" + screenText(m.filter) + "█");
  if (m.log.searching) return styled(Style::warn, "search the last 7 days: " + screenText(m.log.searchInput) + "█");
  if (m.loading) return styled(Style::dim, "loading …");
  return {};
}

}  // namespace

// Written as the palette reads it, so that a blank inside one argument shows.
std::string confirmText(const Model& m) { return "Run vornctl " + commandLine(m.pending) + "? (y/n)"; }

std::string statusLine(const Model& m) {
  if (std::string ahead = aheadOfErrors(m); !ahead.empty()) return ahead;
  // The error a follow ended with goes first: what reloads bring meanwhile
  // waits behind it.
  if (const ErrorPtr& err = m.log.followError ? m.log.followError : m.err) {
    return styled(Style::err, "Error: " + screenText(err->message()));
  }
  if (!m.notice.empty()) return styled(Style::ok, screenText(m.notice));
  if (!m.filter.empty()) return styled(Style::dim, "filter: " + screenText(m.filter) + " (esc clears)");
  return {};
}

// The activity and help overlays draw no status line.
bool showsFollowError(const Model& m) {
  return m.log.followError != nullptr && drawnMode(m) != Mode::overlay && aheadOfErrors(m).empty();
}

}  // namespace vorn::tui
