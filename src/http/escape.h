#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vorn::http {

// Path-segment escaping: every byte but A-Z, a-z, 0-9 and - _ . ~ $ & + : = @
// becomes %XX (upper-case hex), so a slash, question mark or space in a value
// stays inside its one segment.
std::string escapePathSegment(std::string_view value);

// Query-component escaping: every byte but A-Z, a-z, 0-9 and - _ . ~ becomes
// %XX, except that a space becomes "+".
std::string escapeQueryComponent(std::string_view value);

// "k1=v1&k2=v2" with keys in ascending order, both sides query-escaped; empty
// for no pairs. Serves both URL queries and form bodies.
std::string encodeForm(const std::map<std::string, std::string>& pairs);

}  // namespace vorn::http
