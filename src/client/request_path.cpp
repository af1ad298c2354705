#include "client/request_path.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "http/escape.h"

namespace vorn::client {

namespace {

// C0, DEL and C1; a byte that is no valid UTF-8 is escaped like any other.
bool isControl(int32_t c) { return c >= 0 && (c < 0x20 || (c >= 0x7F && c <= 0x9F)); }

bool hasControlCharacter(std::string_view value) {
  bool found = false;
  text::forEachCodePoint(value, [&found](int32_t c) { found = found || isControl(c); });
  return found;
}

}  // namespace

void checkPathValue(std::string_view value) {
  if (value.empty() || value == "." || value == "..") {
    throw Error(fmt::format(
        "refused to put {} into a request path: an empty, \".\" or \"..\" value would address another resource",
        text::quoted(value)));
  }
  if (hasControlCharacter(value)) {
    throw Error(fmt::format("refused to put {} into a request path: it holds control characters; check the name or id",
                            text::quoted(value)));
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
