#include "projectfile/structure_check.h"

#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::projectfile {

namespace {

// Far above any real file, far below what overflows the stack.
constexpr size_t kMaxNesting = 100;
// Far above any real file (a few hundred), and what the library keeps of
// this many stays some 20 MiB.
constexpr size_t kMaxParts = 100'000;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool endsScalar(char c) { return isBlank(c) || c == '\n' || c == ',' || c == ']' || c == '}' || c == '#'; }

// Reads the text once, front to back. It recurses once per array and inline
// table, which the limit bounds.
class StructureScanner {
 public:
  explicit StructureScanner(std::string_view text) : text_(text) {}

  void scan() {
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
    const std::string delimiter(3, quote);
    const bool multiline = startsHere(delimiter);
    if (!multiline) next();
    for (size_t i = 0; multiline && i < 3; ++i) next();
    while (!atEnd()) {
      if (quote == '"' && peek() == '\\') {
        next();
        if (!atEnd()) next();
      } else if (multiline && startsHere(delimiter)) {
        for (size_t i = 0; i < 3; ++i) next();
        // Up to two more quotes end the content, not the string.
        for (size_t i = 0; i < 2 && !atEnd() && peek() == quote; ++i) next();
        return;
      } else if (!multiline && (peek() == quote || peek() == '\n')) {
        if (peek() == quote) next();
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
      if (peek() == '"' || peek() == '\'') {
        skipString();
        continue;
      }
      if (peek() == '.') limit(++depth);
      next();
    }
    limit(depth);
    countParts(depth);
    while (!atEnd() && peek() == ']') next();
    return depth;
  }

  // A key up to its '=' (left unread), one level deeper than depth per part.
  size_t key(size_t depth) {
    limit(++depth);
    countParts(1);
    while (!atEnd()) {
      char c = peek();
      if (c == '=' || c == '\n' || c == ',' || c == '}' || c == ']') break;
      if (c == '"' || c == '\'') {
        skipString();
        continue;
      }
      if (c == '.') {
        limit(++depth);
        countParts(1);
      }
      next();
    }
    return depth;
  }

  void keyValue(size_t depth) {
    size_t valueDepth = key(depth);
    if (atEnd()) return;
    if (peek() == '=') {
      next();
      value(valueDepth);
    } else if (peek() != '\n') {
      next();
    }
  }

  void value(size_t depth) {
    while (!atEnd() && isBlank(peek())) next();
    if (atEnd() || peek() == '\n') return;
    char c = peek();
    if (c == '"' || c == '\'') {
      countParts(1);
      skipString();
    } else if (c == '[') {
      array(depth + 1);
    } else if (c == '{') {
      inlineTable(depth + 1);
    } else {
      // A number, a date, a boolean: its dots are no keys.
      countParts(1);
      next();
      while (!atEnd() && !endsScalar(peek())) next();
    }
  }

  void array(size_t depth) {
    container(depth, ']', [&] { value(depth); });
  }

  void inlineTable(size_t depth) {
    container(depth, '}', [&] { keyValue(depth); });
  }

  // An array or inline table from its opening character to `close`, each of
  // its entries read by `entry`.
  template <class Entry>
  void container(size_t depth, char close, Entry entry) {
    limit(depth);
    countParts(1);
    next();
    while (!atEnd()) {
      skipBlankLinesAndComments();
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
