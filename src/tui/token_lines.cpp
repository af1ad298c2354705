#include "tui/token_lines.h"

#include <string>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "tui/chars.h"
#include "tui/palette.h"

namespace vorn::tui {

namespace {

// The words between white space, for a line that does not split as the
// palette splits it (an open quote).
std::vector<std::string> plainWords(std::string_view line) {
  std::vector<std::string> words(1);
  for (const std::string& c : characters(line)) {
    if (!isSpace(c)) {
      words.back() += c;
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  return words;
}

}  // namespace

bool holdsToken(std::string_view line) {
  std::vector<std::string> words;
  try {
    words = splitArgs(line);
  } catch (const Error&) {
    words = plainWords(line);
  }
  for (const std::string& word : words) {
    if (word == "--token" || text::startsWith(word, "--token=")) return true;
  }
  return false;
}

}  // namespace vorn::tui
