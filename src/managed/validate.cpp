/*
 * Turns the declared databases into complete specs, stopping at the first bad one. Each spec is
 * copied, checked and filled in within a single pass, while the set of names and the map of
 * variables carry over from spec to spec to catch clashes. The engine has to be resolved before
 * the version and the variable, because both take their defaults from it.
 */
#include "managed/validate.h"

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "managed/engine.h"
#include "managed/names.h"

namespace vorn::managed {

namespace {

constexpr std::int64_t kDefaultSizeGB = 5;
constexpr std::int64_t kMaxSizeGB = 1000;
constexpr size_t kMaxDeploymentName = 63;

// The patterns are checked by hand: the names have no length bound, and a
// backtracking matcher recurses once per character.

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(char c) { return isLower(c) || (c >= 'A' && c <= 'Z'); }

// ^[a-z0-9]([a-z0-9-]*[a-z0-9])?$
bool isDatabaseName(std::string_view name) {
  // The emptiness test must come first: front and back need at least one character. Hyphens inside
  // are free, so a--b passes.
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return isLower(c) || text::isAsciiDigit(c) || c == '-'; });
}

// ^[0-9]+(\.[0-9]+){0,2}$
bool isVersion(std::string_view version) {
  auto parts = text::split(version, ".");
  if (parts.size() > 3) return false;
  return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), text::isAsciiDigit);
  });
}

// ^[A-Za-z_][A-Za-z0-9_]*$
bool isVariableName(std::string_view name) {
  if (name.empty() || text::isAsciiDigit(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return isLetter(c) || text::isAsciiDigit(c) || c == '_'; });
}

}  // namespace

std::vector<Spec> validate(std::string_view app, const std::vector<Spec>& specs) {
  std::vector<Spec> normalised;
  std::set<std::string> seenNames;
  std::map<std::string, std::string> databaseOfEnv;  // variable → the database that takes it
  for (size_t i = 0; i < specs.size(); ++i) {
    Spec spec = specs[i];
    if (!isDatabaseName(spec.name)) {
      // A name that fails here may be empty, so the message also gives the position, counted from
      // 1.
      throw Error(fmt::format("[[databases]] #{}: name {} must be lowercase letters, digits and hyphens", i + 1,
                              text::quoted(spec.name)));
    }
    if (!seenNames.insert(spec.name).second) {
      throw Error(fmt::format("[[databases]]: name {} is used twice", text::quoted(spec.name)));
    }

    // The alias is resolved only for the lookup, so the error below still quotes what the user
    // wrote. After it, spec.engine holds the engine's own name, as with "mysql" becoming
    // "mariadb".
    const Engine* engine = findEngine(canonicalEngineName(spec.engine));
    if (engine == nullptr) {
      throw Error(fmt::format(
          "[[databases]] {}: engine {} is not supported (use postgres, mariadb (MySQL compatible) or redis)",
          text::quoted(spec.name), text::quoted(spec.engine)));
    }
    spec.engine = engine->name;

    if (spec.version.empty()) spec.version = engine->defaultVersion;
    if (!isVersion(spec.version)) {
      throw Error(fmt::format("[[databases]] {}: version {} must be a number such as {}", text::quoted(spec.name),
                              text::quoted(spec.version), engine->defaultVersion));
    }

    // Zero stands for a size that was not given and becomes 5; a negative size is left alone and
    // fails the range check.
    if (spec.sizeGB == 0) spec.sizeGB = kDefaultSizeGB;
    if (spec.sizeGB < 1 || spec.sizeGB > kMaxSizeGB) {
      throw Error(fmt::format("[[databases]] {}: size_gb must be between 1 and 1000", text::quoted(spec.name)));
    }

    // The limit applies to the joined name: the app shop takes 4 characters and the hyphen 1,
    // which leaves 58 for the database.
    std::string deployment = namesFor(app, spec.name).deployment;
    if (deployment.size() > kMaxDeploymentName) {
      throw Error(fmt::format("[[databases]] {}: {} is longer than 63 characters; use a shorter name",
                              text::quoted(spec.name), text::quoted(deployment)));
    }

    if (!spec.env.empty() && !isVariableName(spec.env)) {
      throw Error(fmt::format("[[databases]] {}: env {} is not a valid variable name", text::quoted(spec.name),
                              text::quoted(spec.env)));
    }
    if (spec.env.empty()) spec.env = engine->envVar;
    // Clashes are looked for after the default is filled in, so two databases of the same engine
    // that name no variable collide here. emplace leaves the first entry in place, so earlier
    // points to the database that took the variable first.
    auto [earlier, fresh] = databaseOfEnv.emplace(spec.env, spec.name);
    if (!fresh) {
      throw Error(fmt::format("[[databases]] {} and {} both set {}; give one of them another env name",
                              text::quoted(earlier->second), text::quoted(spec.name), spec.env));
    }
    normalised.push_back(std::move(spec));
  }
  return normalised;
}

}  // namespace vorn::managed
