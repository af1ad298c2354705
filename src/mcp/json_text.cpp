/*
 * Works on JSON as text, moving a position through the bytes instead of building a tree, so that a
 * member's value keeps its exact spelling. The scanners step over whole strings with stringEnd, so
 * that brackets, commas and blanks inside a string are not taken for structure. They do not
 * validate: membersOf and compact count on well-formed input. Writing goes the other way, from a
 * value through its dump to escapeForOutput, which works on the finished text.
 */
#include "mcp/json_text.h"

#include <utf8proc.h>

#include "base/json.h"

namespace vorn::mcp {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementEscape = "\\ufffd";

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape at pos, or -1 when there is none.
int escapedUnit(std::string_view text, size_t pos) {
  // The length is checked first, so an escape cut off by the end of the text gives -1 without a
  // read past it.
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = pos + 2; i < pos + 6; ++i) {
    int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool isHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Copies the escape at pos (after its backslash) to out; gives the position
// after it.
size_t copyEscape(std::string_view text, size_t pos, std::string& out) {
  int unit = escapedUnit(text, pos);
  // An escaped quote is copied together with its backslash, so that replaceInvalidText does not
  // take it for the end of the string. After a lone backslash at the end of the text the position
  // lies past it, which ends the caller's loop.
  if (unit < 0) {
    out.append(text.substr(pos, 2));
    return pos + 2;
  }
  if (isHighSurrogate(unit) && isLowSurrogate(escapedUnit(text, pos + 6))) {
    out.append(text.substr(pos, 12));
    return pos + 12;
  }
  if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
    out.append(kReplacementEscape);
  } else {
    out.append(text.substr(pos, 6));
  }
  return pos + 6;
}

// The end of the string whose opening quote is at pos.
size_t stringEnd(std::string_view text, size_t pos) {
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skips the escaped character: in "a\"b" the middle quote does not end the string.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// The end of the value that starts at pos.
size_t valueEnd(std::string_view text, size_t pos) {
  if (text[pos] == '"') return stringEnd(text, pos);
  if (text[pos] == '{' || text[pos] == '[') {
    int depth = 0;
    for (size_t i = pos; i < text.size();) {
      char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      // One depth serves both kinds of bracket, which is enough when they are well paired:
      // [{"a":"]"},1] goes 1, 2, 1, 0, its quoted bracket skipped.
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return text.size();
  }
  size_t end = pos;
  while (end < text.size() && !isJsonSpace(text[end]) && text[end] != ',' && text[end] != '}' && text[end] != ']') ++end;
  return end;
}

size_t skipBlanks(std::string_view text, size_t pos) {
  while (pos < text.size() && isJsonSpace(text[pos])) ++pos;
  return pos;
}

std::string decodeKey(std::string_view raw) {
  // Without a backslash the key is what stands between its quotes; only keys with escapes need the
  // parser.
  if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
  return json::parse(raw).get<std::string>();
}

template <class Json>
std::string dumpEscaped(const Json& value, int indent) {
  // An indent of 0 would make dump break lines, so -1 asks for the compact form. Non-ASCII text is
  // left as UTF-8, the form in which escapeForOutput looks for U+2028 and U+2029.
  return escapeForOutput(value.dump(indent > 0 ? indent : -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

std::string replaceInvalidText(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  bool inString = false;
  size_t pos = 0;
  while (pos < message.size()) {
    auto byte = static_cast<unsigned char>(message[pos]);
    if (byte < 0x80) {
      if (inString && byte == '\\') {
        pos = copyEscape(message, pos, out);
        continue;
      }
      if (byte == '"') inString = !inString;
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    utf8proc_int32_t codePoint = -1;
    auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(message.data() + pos),
                                   static_cast<utf8proc_ssize_t>(message.size() - pos), &codePoint);
    // Moves on by one byte only, so that a valid character right after a bad byte survives; a
    // cut-off sequence of two bytes gives two replacements.
    if (length <= 0) {
      out.append(kReplacement);
      ++pos;
      continue;
    }
    out.append(message.substr(pos, static_cast<size_t>(length)));
    pos += static_cast<size_t>(length);
  }
  return out;
}

std::vector<Member> membersOf(std::string_view object) {
  std::vector<Member> members;
  size_t pos = skipBlanks(object, 0);
  if (pos >= object.size() || object[pos] != '{') return members;
  pos = skipBlanks(object, pos + 1);
  while (pos < object.size() && object[pos] == '"') {
    size_t keyEnd = stringEnd(object, pos);
    std::string key = decodeKey(object.substr(pos, keyEnd - pos));
    pos = skipBlanks(object, skipBlanks(object, keyEnd) + 1);  // past the colon
    size_t end = valueEnd(object, pos);
    // The raw text is a view into the caller's object, whose storage must outlive the members.
    members.push_back({std::move(key), object.substr(pos, end - pos)});
    pos = skipBlanks(object, end);
    if (pos < object.size() && object[pos] == ',') pos = skipBlanks(object, pos + 1);
  }
  return members;
}

std::string compact(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (size_t pos = 0; pos < value.size();) {
    if (value[pos] == '"') {
      size_t end = stringEnd(value, pos);
      out.append(value.substr(pos, end - pos));
      pos = end;
    } else {
      if (!isJsonSpace(value[pos])) out.push_back(value[pos]);
      ++pos;
    }
  }
  return out;
}

std::string writeJson(const nlohmann::json& value, int indent) { return dumpEscaped(value, indent); }

std::string writeJson(const json::Output& value, int indent) { return dumpEscaped(value, indent); }

// In JSON text these characters can occur only inside strings, so replacing them needs no track of
// where strings begin.
std::string escapeForOutput(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t pos = 0; pos < text.size(); ++pos) {
    char c = text[pos];
    switch (c) {
      case '<': out.append("\\u003c"); continue;
      case '>': out.append("\\u003e"); continue;
      case '&': out.append("\\u0026"); continue;
      default: break;
    }
    if (c == '\xE2' && pos + 2 < text.size() && text[pos + 1] == '\x80' &&
        (text[pos + 2] == '\xA8' || text[pos + 2] == '\xA9')) {
      out.append(text[pos + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      // Two bytes here and one by the loop pass the three-byte character.
      pos += 2;
      continue;
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace vorn::mcp
