#include "client/request_path.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "http/escape.h"

namespace vorn::client {

namespace {

// C0, DEL and C1.
bool isControl(int32_t c) { return c >= 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F)); }

// The marks, embeddings, overrides and isolates that reorder text.
bool isDirectionControl(int32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool holds(std::string_view value, bool (*kind)(int32_t)) {
  bool found = false;
  text::forEachCodePoint(value, [&](int32_t c) { found = found || kind(c); });
  return found;
}

Error refused(std::string_view value, std::string_view why) {
  return Error(fmt::format("refused to put {} into a request path: {}", text::quoted(value), why));
}

}  // namespace

void checkPathValue(std::string_view value) {
  if (value.empty() || value == "." || value == "..") {
    throw refused(value, "an empty, \".\" or \"..\" value would address another resource");
  }
  if (holds(value, isControl)) throw refused(value, "it holds control characters; check the name or id");
  // Names and ids of the platform are text that reads as it is stored.
  if (!text::isValidUTF8(value)) throw refused(value, "it is not UTF-8 text; check the name or id");
  if (holds(value, isDirectionControl)) {
    throw refused(value, "it holds direction controls, which make it look like another; check the name or id");
  }
}

std::string apiPath(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string path = "/api/v1";
  auto value = values.begin();
  for (size_t pos = 0; pos < pattern.size();) {
    size_t hole = pattern.find("{}", pos);
    path.append(pattern.substr(pos, hole - pos));
    if (hole == std::string_view::npos) break;
    if (value == values.end()) throw Error(fmt::format("path {} has more holes than values", pattern));
    checkPathValue(*value);
    path += http::escapePathSegment(*value++);
    pos = hole + 2;
  }
  return path;
}

Query& Query::add(std::string key, std::string value) {
  pairs_[std::move(key)] = std::move(value);
  return *this;
}

std::string Query::text() const {
  if (pairs_.empty()) return "";
  return "?" + http::encodeForm(pairs_);
}

}  // namespace vorn::client
