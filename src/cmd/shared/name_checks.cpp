/*
 * Checks names from user input: the validators throw an Error for the first bad value, while
 * isApex only answers a question about a domain.
 */
#include "cmd/shared/name_checks.h"


#include <fmt/format.h>

#include "base/error.h"
#include "base/pattern.h"
#include "base/text.h"

namespace vorn::cmd {

void validateAppName(std::string_view name) {
  // The first alternative needs two characters at least and allows 1 + 61 + 1 = 63; the second
  // admits a single character.
  static const Pattern pattern("^[a-z0-9][a-z0-9-]{0,61}[a-z0-9]$|^[a-z0-9]$");
  if (!pattern.matches(name)) {
    throw Error(fmt::format("app name {} is invalid: must be 1–63 characters, lowercase letters/digits/hyphens "
                            "only, and cannot start or end with a hyphen",
                            text::quoted(name)));
  }
}

void validateEnv(const std::map<std::string, std::string>& env) {
  static const Pattern pattern("^[A-Za-z_][A-Za-z0-9_]*$");
  for (const auto& [key, value] : env) {
    if (!pattern.matches(key)) {
      throw Error(fmt::format("env key {} is invalid: must start with a letter or underscore and contain only "
                              "letters, digits, and underscores",
                              text::quoted(key)));
    }
  }
}

void validateLabels(const std::map<std::string, std::string>& labels) {
  if (labels.count("") > 0) throw Error("label key cannot be empty");
}

bool isApex(std::string_view domain) {
  auto begin = domain.find_first_not_of('.');
  if (begin == std::string_view::npos) return true;
  auto end = domain.find_last_not_of('.');
  return text::split(domain.substr(begin, end - begin + 1), ".").size() < 3;
}

}  // namespace vorn::cmd
