/*
 * Percent-encodes bytes for URLs and forms. The two escape functions share one set of unreserved
 * characters and differ in the extra characters a path segment keeps and in how they write a
 * space.
 */
#include "http/escape.h"

namespace vorn::http {

namespace {

bool isAlphaNumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isUnreserved(unsigned char c) { return isAlphaNumeric(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

void appendEscaped(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789ABCDEF";
  out += '%';
  // The high four bits come first: a slash, 0x2F, gives indexes 2 and 15, hence "%2F". An unsigned
  // c keeps both within 0 to 15.
  out += hex[c >> 4];
  out += hex[c & 0x0F];
}

}  // namespace

std::string escapePathSegment(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    bool kept = isUnreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
    if (kept) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string escapeQueryComponent(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A plus sign in the value itself becomes "%2B", so the two stay distinct.
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string encodeForm(const std::map<std::string, std::string>& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += escapeQueryComponent(key);
    out += '=';
    out += escapeQueryComponent(value);
  }
  return out;
}

}  // namespace vorn::http
