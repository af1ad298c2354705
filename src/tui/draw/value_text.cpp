/*
 * Turns platform values into text for the bodies. States and outcomes are compared in lower case
 * but shown in the case they came in.
 */
#include "tui/draw/value_text.h"

#include "base/local_time.h"
#include "base/rfc3339.h"
#include "base/text.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"

namespace vorn::tui {

std::string statusText(std::string_view status) {
  if (status.empty()) return styled(Style::dim, "unknown");
  std::string key = text::toLowerAscii(status);
  std::string shown = screenText(status);
  if (key == "dead" || key == "error" || key == "failed") return styled(Style::err, shown);
  if (key == "healthy" || key == "running" || key == "successful") return styled(Style::ok, shown);
  // A state not listed above, such as "pending", stands out as a warning instead of passing for
  // good or bad.
  return styled(Style::warn, shown);
}

std::string outcomeText(std::string_view outcome) {
  std::string key = text::toLowerAscii(outcome);
  std::string shown = screenText(outcome);
  if (key == "ok" || key == "success" || key == "succeeded") return styled(Style::ok, shown);
  if (key == "error" || key == "denied" || key == "failed") return styled(Style::err, shown);
  // Unlike a state, an outcome that is unknown or empty gets no colour.
  return shown;
}

std::string shortTime(std::string_view timestamp) {
  auto instant = rfc3339::parse(timestamp);
  // Text that does not parse as a time is still shown, with its control characters made visible.
  if (!instant) return screenText(timestamp);
  return formatLocal(*instant, TimeOfDay::seconds);
}

std::string clockTime(std::chrono::system_clock::time_point time) { return formatLocal(time, "%H:%M:%S"); }

}  // namespace vorn::tui
