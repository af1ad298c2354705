#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "client/records.h"

namespace vorn::tui {

// A log line as the view keeps it: the record, and what its filter search
// needs, worked out once, when a filter first looks at it, so that a key
// typed into the filter searches the lines rather than folding them again.
// Plain ASCII text is searched in place, ignoring case; other text is
// searched in its case-folded copy. The text is never changed once kept.
class LogEntry : public client::LogLine {
 public:
  // Not explicit: every record the view keeps becomes an entry.
  LogEntry(client::LogLine line) : client::LogLine(std::move(line)) {}

  // Whether the text holds the case-folded filter.
  bool holds(std::string_view foldedFilter) const;

 private:
  mutable std::optional<bool> ascii_;
  mutable std::optional<std::string> folded_;
};

// Whether ASCII text holds the case-folded needle, its letters compared
// without their case; no copy of the text is made.
bool holdsFoldedAscii(std::string_view text, std::string_view foldedNeedle);

}  // namespace vorn::tui
