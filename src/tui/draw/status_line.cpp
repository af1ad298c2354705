#include "tui/draw/status_line.h"

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/command_line.h"
#include "tui/state/follow.h"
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
// on. Then the prompt being typed in, then a load the user waits for; every
// message waits behind those.
std::string aheadOfMessages(const Model& m) {
  if (m.confirm != Question::none) return styled(Style::warn, screenText(question(m)));
  if (m.filtering) return styled(Style::warn, "/" + screenText(m.filter) + "█");
  if (m.log.searching) return styled(Style::warn, "search the last 7 days: " + screenText(m.log.searchInput) + "█");
  if (m.loading) return styled(Style::dim, "loading …");
  return {};
}

// The newest message goes first: how the last follow ended goes before
// what was there when it came, and after what was said since.
StatusMessage firstMessage(const Model& m) {
  if (m.log.end && !saidSinceFollowEnd(m)) return StatusMessage::followEnd;
  if (m.err) return StatusMessage::err;
  if (!m.notice.empty()) return StatusMessage::notice;
  return StatusMessage::none;
}

std::string errorLine(const Error& err) { return styled(Style::err, "Error: " + screenText(err.message())); }

}  // namespace

// Written as the palette reads it, so that a blank inside one argument shows.
std::string confirmText(const Model& m) { return "Run vornctl " + commandLine(m.pending) + "? (y/n)"; }

std::string statusLine(const Model& m) {
  if (std::string ahead = aheadOfMessages(m); !ahead.empty()) return ahead;
  switch (firstMessage(m)) {
    case StatusMessage::followEnd:
      return m.log.end->err ? errorLine(*m.log.end->err) : styled(Style::ok, std::string(kFollowEnded));
    case StatusMessage::err:
      return errorLine(*m.err);
    case StatusMessage::notice:
      return styled(Style::ok, screenText(m.notice));
    case StatusMessage::none:
      break;
  }
  if (!m.filter.empty()) return styled(Style::dim, "filter: " + screenText(m.filter) + " (esc clears)");
  return {};
}

// The activity and help overlays draw no status line.
StatusMessage toldMessage(const Model& m) {
  if (drawnMode(m) == Mode::overlay || !aheadOfMessages(m).empty()) return StatusMessage::none;
  return firstMessage(m);
}

}  // namespace vorn::tui
