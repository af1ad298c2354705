#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace vorn::client {

// Refuses, with an Error naming it, a value that must not go into a request
// path: one that escaping leaves unchanged but that would address another
// resource (empty, "." and ".."), and one that no name or id of the platform
// is: holding control characters, bytes that are no UTF-8, or direction
// controls, which would show it as another when it is printed.
void checkPathValue(std::string_view value);

// "/api/v1" followed by the pattern, each "{}" replaced by the next value,
// path-segment escaped so that it stays one segment. Every value passes
// checkPathValue first, so nothing is sent for a refused one.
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
