/*
 * Derives all names from one joined string, so the same app and database lead back to the same
 * parts on each deploy.
 */
#include "managed/names.h"

#include <fmt/format.h>

namespace vorn::managed {

Names namesFor(std::string_view app, std::string_view database) {
  Names names;
  names.deployment = fmt::format("{}-{}", app, database);
  names.volume = names.deployment + "-data";
  std::string base = names.deployment;
  // Digits pass through unchanged: my-app and db1 give MY_APP_DB1.
  for (char& c : base) {
    if (c == '-') c = '_';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  names.passwordKey = base + "_PASSWORD";
  names.urlKey = base + "_URL";
  return names;
}

}  // namespace vorn::managed
