#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::text {

// The string in double quotes with Go-style escapes: \a \b \f \n \r \t \v,
// \\ and \", \xNN for other control bytes and bytes that are no valid UTF-8,
// \uNNNN or \UNNNNNNNN for code points that do not print; printable Unicode
// is kept as it is.
std::string quoted(std::string_view s);

std::string trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::vector<std::string> split(std::string_view s, std::string_view separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Unicode case folding (full folding, as for case-insensitive comparison).
std::string caseFold(std::string_view s);
bool equalFold(std::string_view a, std::string_view b);

// Number of code points; invalid bytes count one each.
size_t codePointCount(std::string_view s);

}  // namespace vorn::text
