/*
 * Turns a command line into arguments and back. splitArgs walks the characters once, carrying the
 * open quote, a pending backslash and whether an argument has begun; commandLine writes text that
 * it reads back as the same arguments.
 */
#include "tui/keys/command_line.h"

#include "base/error.h"
#include "base/text.h"
#include "tui/state/chars.h"

namespace vorn::tui {

std::vector<std::string> splitArgs(std::string_view line) {
  std::vector<std::string> args;
  std::string arg;
  // Tells an empty argument from none: '' between blanks gives one empty argument, two blanks in a
  // row give nothing.
  bool begun = false;
  char quote = 0;
  bool escaped = false;
  for (const std::string& c : characters(line)) {
    if (escaped) {
      arg += c;
      escaped = false;
    } else if (c == "\\" && quote != '\'') {
      escaped = true;
      begun = true;
    } else if (quote == 0 && (c == "\"" || c == "'")) {
      quote = c[0];
      begun = true;
    } else if (quote != 0 && c.size() == 1 && c[0] == quote) {
      quote = 0;
    } else if (quote == 0 && isSpace(c)) {
      if (begun) args.push_back(std::move(arg));
      arg.clear();
      begun = false;
    } else {
      arg += c;
      begun = true;
    }
  }
  if (quote != 0 || escaped) throw Error("unfinished quote");
  if (begun) args.push_back(std::move(arg));
  return args;
}

std::string quoteArg(std::string_view arg) {
  bool plain = !arg.empty();
  for (const std::string& c : characters(arg)) {
    if (isSpace(c) || c == "'" || c == "\"" || c == "\\") plain = false;
  }
  if (plain) return std::string(arg);
  // A single quote ends the quoted part, stands escaped and opens the next.
  std::string quoted = "'";
  // For example, it's becomes 'it'\''s', which splitArgs joins back into one argument.
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string commandLine(const std::vector<std::string>& args) {
  std::vector<std::string> quoted;
  for (const std::string& arg : args) quoted.push_back(quoteArg(arg));
  return text::join(quoted, " ");
}

}  // namespace vorn::tui
