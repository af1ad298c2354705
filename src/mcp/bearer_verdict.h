#pragma once

#include <string>
#include <utility>

namespace vorn::mcp {

enum class BearerStanding {
  accepted,
  refused,  // the platform says the token is not valid
  unknown,  // the platform could not be asked, or did not say
};

// What the platform said of a bearer token, and for an accepted one the ID
// of the organisation it named (empty when it named none, as for a token
// scoped to a project).
struct BearerVerdict {
  BearerVerdict(BearerStanding standing, std::string org = {}) : standing(standing), org(std::move(org)) {}

  bool operator==(const BearerVerdict&) const = default;

  BearerStanding standing;
  std::string org;
};

}  // namespace vorn::mcp
