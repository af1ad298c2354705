/*
 * Searches log lines for a case-folded filter. LogEntry::holds finds out once whether its text is
 * ASCII, then either searches it in place through holdsFoldedAscii or searches a folded copy made
 * on first need. Both results are cached from a const method without a lock, so an entry must not
 * be searched by two threads at once.
 */
#include "tui/state/log_entry.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"

namespace vorn::tui {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalFolded(const char* text, std::string_view folded) {
  for (size_t i = 0; i < folded.size(); ++i) {
    if (lowerAscii(text[i]) != folded[i]) return false;
  }
  return true;
}

// The next place from `from` up to `last` holding c, or null.
const char* next(const char* from, const char* last, char c) {
  if (from > last) return nullptr;
  return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(last - from) + 1));
}

}  // namespace

bool holdsFoldedAscii(std::string_view text, std::string_view foldedNeedle) {
  if (foldedNeedle.empty()) return true;
  if (foldedNeedle.size() > text.size()) return false;
  // The needle's first character in either case, each found by memchr.
  const char lower = foldedNeedle[0];
  const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
  // The last place where the whole needle fits, which keeps equalFolded inside the text: 10
  // characters and a needle of 3 give offset 7.
  const char* last = text.data() + (text.size() - foldedNeedle.size());
  const char* atLower = next(text.data(), last, lower);
  // A character without another case gets no second search, which would only find the same places
  // again.
  const char* atUpper = upper == lower ? nullptr : next(text.data(), last, upper);
  while (atLower != nullptr || atUpper != nullptr) {
    // The nearer candidate is tried and only its own search moves on; the other stays valid, so
    // neither case scans a stretch twice.
    const bool lowerFirst = atUpper == nullptr || (atLower != nullptr && atLower < atUpper);
    const char* at = lowerFirst ? atLower : atUpper;
    if (equalFolded(at + 1, foldedNeedle.substr(1))) return true;
    if (lowerFirst) {
      atLower = next(at + 1, last, lower);
    } else {
      atUpper = next(at + 1, last, upper);
    }
  }
  return false;
}

bool LogEntry::holds(std::string_view foldedFilter) const {
  if (!ascii_) {
    ascii_ = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  }
  if (*ascii_) return holdsFoldedAscii(text, foldedFilter);
  if (!folded_) folded_ = text::caseFold(text);
  return std::string_view(*folded_).find(foldedFilter) != std::string_view::npos;
}

}  // namespace vorn::tui
