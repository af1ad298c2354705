#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace vorn::client {

// "/api/v1" followed by the pattern, each "{}" replaced by the next value,
// path-segment escaped so that it stays one segment. Values that escaping
// leaves unchanged but that would address another resource (empty, "." and
// "..") are refused with an Error naming them, before anything is sent.
std::string apiPath(std::string_view pattern, std::initializer_list<std::string_view> values = {});

// A query whose keys come out in alphabetical order, keys and values
// query-escaped.
class Query {
 public:
  Query& add(std::string key, std::string value);
  // "?k=v&…", or empty for no pairs.
  std::string text() const;

 private:
  std::map<std::string, std::string> pairs_;
};

}  // namespace vorn::client
