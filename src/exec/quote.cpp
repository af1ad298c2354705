/*
 * Builds a shell command line in one pass over the words.
 */
#include "exec/quote.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::exec {

std::string quote(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) {
    if (word.find('\0') != std::string::npos) {
      throw Error(fmt::format("the word {} holds a NUL byte, which a remote command cannot receive",
                              text::quoted(word)));
    }
    // Empty only before the first word, since even an empty word leaves its two quotes behind.
    if (!command.empty()) command += ' ';
    command += '\'';
    for (char c : word) {
      if (c == '\'') {
        // Nothing can be escaped within single quotes, so close, add an escaped quote and reopen:
        // it's becomes 'it'\''s'.
        command += "'\\''";
      } else {
        command += c;
      }
    }
    command += '\'';
  }
  return command;
}

}  // namespace vorn::exec
