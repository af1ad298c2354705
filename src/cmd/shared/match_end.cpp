/*
 * Finds the single id with a given ending, and fails when the ending is too short, unmatched or
 * ambiguous.
 */
#include "cmd/shared/match_end.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {
constexpr size_t kShortestEnd = 4;
}

std::string matchEnd(const std::vector<std::string>& ids, std::string_view given, std::string_view noun) {
  std::string end = text::toLowerAscii(given);
  if (end.size() < kShortestEnd) {
    throw Error(fmt::format("{} id {} is too short: give at least {} characters from the end of it", noun,
                            text::quoted(end), kShortestEnd));
  }
  std::vector<std::string> found;
  for (const auto& id : ids) {
    // Only the typed text was lower-cased, so ids are expected in lower case. With ids "10ab12"
    // and "77ab12", "ab12" is ambiguous while "0ab12" finds the first.
    if (id.ends_with(end)) found.push_back(id);
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) throw Error(fmt::format("no {} ends with {}", noun, text::quoted(end)));
  throw Error(fmt::format("{} {}s end with {}; give more of the id", found.size(), noun, text::quoted(end)));
}

}  // namespace vorn::cmd
