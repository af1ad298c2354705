#include "tui/keys/token_lines.h"

#include <string>
#include <vector>

#include "base/error.h"
#include "base/text.h"
#include "tui/keys/command_line.h"
#include "tui/state/chars.h"

namespace vorn::tui {

bool holdsToken(std::string_view line) {
  std::vector<std::string> words;
  try {
    words = splitArgs(line);
  } catch (const Error&) {
    // An open quote: the words between white space still show the flag.
    words = splitWords(line);
  }
  for (const std::string& word : words) {
    if (word == "--token" || word.starts_with("--token=")) return true;
  }
  return false;
}

}  // namespace vorn::tui
