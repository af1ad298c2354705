#include "client/request_path.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "http/escape.h"

namespace vorn::client {

std::string apiPath(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string path = "/api/v1";
  auto value = values.begin();
  for (size_t pos = 0; pos < pattern.size();) {
    size_t hole = pattern.find("{}", pos);
    path.append(pattern.substr(pos, hole - pos));
    if (hole == std::string_view::npos) break;
    if (value == values.end()) throw Error(fmt::format("path {} has more holes than values", pattern));
    if (value->empty() || *value == "." || *value == "..") {
      throw Error(fmt::format(
          "refused to put {} into a request path: an empty, \".\" or \"..\" value would address another resource",
          text::quoted(*value)));
    }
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
