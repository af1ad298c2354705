#include "projectfile/structure_check.h"

#include <cstddef>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::projectfile {

namespace {

// Far above any real file, far below what overflows the stack.
constexpr size_t kMaxNesting = 100;
// Far above any real file (a few hundred), and what the library keeps of
// this many stays some 20 MiB.
constexpr size_t kMaxParts = 100'000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isQuote(char c) { return c == '"' || c == '\''; }

// What ends a number, a date, a time or a boolean, as the library reads them.
bool endsScalar(char c) { return isBlank(c) || c == '\n' || c == ',' || c == ']' || c == '}' || c == '#'; }

// What ends a key: its '=', or a character that no key holds.
bool endsKey(char c) {
  return c == '=' || c == '\n' || c == '#' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// YYYY-MM-DD: the one value that may go on past a blank, to its time.
bool isFullDate(std::string_view s) {
  if (s.size() != 10) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : !text::isAsciiDigit(s[i])) return false;
  }
  return true;
}

// Reads the text once, front to back, the way the library does. It recurses
// once per array and inline table, which the limit bounds. Where the text
// leaves TOML's structure (a key without '=', no value after '=', a line end
// inside an inline table or a one-line string, a table header left open),
// the library stops with its own error, more useful than any of the scan's,
// so the scan stops there too, having counted all the library reads.
class StructureScanner {
 public:
  explicit StructureScanner(std::string_view text) : text_(text) {}

  void scan() {
    // The library skips a byte order mark.
    if (startsHere("\xEF\xBB\xBF")) pos_ += 3;
    size_t tableDepth = 0;
    for (skipBlankLinesAndComments(); !atEnd(); skipBlankLinesAndComments()) {
      if (peek() == '[') {
        tableDepth = header();
      } else {
        keyValue(tableDepth);
      }
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  bool startsHere(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

  void next() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  // The library refuses the text here.
  void leaveToLibrary() { pos_ = text_.size(); }

  void limit(size_t depth) const {
    if (depth <= kMaxNesting) return;
    throw Error(fmt::format(
        "line {}: nested more than {} levels deep (parts of dotted keys and table headers, arrays, inline tables); "
        "the keys of vorn.toml are a few levels deep",
        line_, kMaxNesting));
  }

  void countParts(size_t count) {
    parts_ += count;
    if (parts_ <= kMaxParts) return;
    throw Error(fmt::format(
        "line {}: more than {} parts (parts of dotted keys and table headers, arrays, inline tables, values); "
        "the keys and values of vorn.toml are a few hundred",
        line_, kMaxParts));
  }

  void skipBlanks() {
    while (!atEnd() && isBlank(peek())) next();
  }

  void skipComment() {
    while (!atEnd() && peek() != '\n') next();
  }

  void skipBlankLinesAndComments() {
    while (!atEnd()) {
      if (isBlank(peek()) || peek() == '\n') {
        next();
      } else if (peek() == '#') {
        skipComment();
      } else {
        return;
      }
    }
  }

  // A basic or literal string, on one line or on several.
  void skipString() {
    const char quote = peek();
    const std::string_view delimiter = quote == '"' ? R"(""")" : "'''";
    const bool multiline = startsHere(delimiter);
    for (size_t i = 0; i < (multiline ? 3 : 1); ++i) next();
    while (!atEnd()) {
      if (quote == '"' && peek() == '\\') {
        // A line end after it is the string's to judge, below.
        next();
        if (!atEnd() && peek() != '\n') next();
      } else if (multiline && startsHere(delimiter)) {
        for (size_t i = 0; i < 3; ++i) next();
        // Up to two more quotes end the content, not the string.
        for (size_t i = 0; i < 2 && !atEnd() && peek() == quote; ++i) next();
        return;
      } else if (!multiline && peek() == '\n') {
        return leaveToLibrary();
      } else if (!multiline && peek() == quote) {
        next();
        return;
      } else {
        next();
      }
    }
  }

  // [a.b] or [[a.b]]: the depth of the keys below it. An array of tables is
  // one level more.
  size_t header() {
    next();
    size_t depth = 1;
    if (!atEnd() && peek() == '[') {
      next();
      ++depth;
    }
    while (!atEnd() && peek() != ']' && peek() != '\n') {
      if (isQuote(peek())) {
        skipString();
        continue;
      }
      if (peek() == '.') limit(++depth);
      next();
    }
    limit(depth);
    countParts(depth);
    if (atEnd() || peek() != ']') leaveToLibrary();
    while (!atEnd() && peek() == ']') next();
    return depth;
  }

  // A key up to its '=' (left unread), one level deeper than depth per part.
  size_t key(size_t depth) {
    limit(++depth);
    countParts(1);
    while (!atEnd() && !endsKey(peek())) {
      if (isQuote(peek())) {
        skipString();
        continue;
      }
      if (peek() == '.') {
        limit(++depth);
        countParts(1);
      }
      next();
    }
    return depth;
  }

  void keyValue(size_t depth) {
    if (endsKey(peek())) return leaveToLibrary();
    const size_t valueDepth = key(depth);
    if (atEnd() || peek() != '=') return leaveToLibrary();
    next();
    value(valueDepth);
  }

  void value(size_t depth) {
    skipBlanks();
    if (atEnd() || endsScalar(peek())) return leaveToLibrary();
    const char c = peek();
    if (isQuote(c)) {
      countParts(1);
      skipString();
    } else if (c == '[') {
      array(depth + 1);
    } else if (c == '{') {
      inlineTable(depth + 1);
    } else {
      countParts(1);
      skipScalar();
    }
  }

  // A number, a date, a time, a boolean: its dots are no keys. TOML lets a
  // space stand for the T between a date and its time.
  void skipScalar() {
    const size_t start = pos_;
    skipToScalarEnd();
    if (isFullDate(text_.substr(start, pos_ - start)) && startsHere(" ") && pos_ + 1 < text_.size() &&
        text::isAsciiDigit(text_[pos_ + 1])) {
      next();
      skipToScalarEnd();
    }
  }

  void skipToScalarEnd() {
    while (!atEnd() && !endsScalar(peek())) next();
  }

  // An array may run over lines, with comments between its values; an
  // inline table stays on one line (a value in it may run over lines).
  enum class Lines { one, many };

  void array(size_t depth) {
    container(depth, ']', Lines::many, [&] { value(depth); });
  }

  void inlineTable(size_t depth) {
    container(depth, '}', Lines::one, [&] { keyValue(depth); });
  }

  // An array or inline table from its opening character to `close`, each of
  // its entries read by `entry`.
  template <class Entry>
  void container(size_t depth, char close, Lines lines, Entry entry) {
    limit(depth);
    countParts(1);
    next();
    while (!atEnd()) {
      if (lines == Lines::many) {
        skipBlankLinesAndComments();
      } else {
        skipBlanks();
      }
      if (atEnd()) return;
      if (peek() == close) {
        next();
        return;
      }
      if (peek() == ',') {
        next();
      } else {
        entry();
      }
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  size_t line_ = 1;
  size_t parts_ = 0;
};

}  // namespace

void checkStructure(std::string_view text) { StructureScanner(text).scan(); }

}  // namespace vorn::projectfile
