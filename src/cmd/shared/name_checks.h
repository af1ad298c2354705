#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vorn::cmd {

// 1 to 63 lower-case letters, digits and hyphens, no hyphen at either end.
void validateAppName(std::string_view name);

// Keys start with a letter or underscore and hold letters, digits, underscores.
void validateEnv(const std::map<std::string, std::string>& env);

// No empty keys.
void validateLabels(const std::map<std::string, std::string>& labels);

// A domain of fewer than three labels is a bare domain that takes no CNAME.
bool isApex(std::string_view domain);

}  // namespace vorn::cmd
