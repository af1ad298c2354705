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
// of the organisation it named (empty when it named none).
struct BearerVerdict {
  BearerVerdict(BearerStanding standing, std::string org = {}) : standing(standing), org(std::move(org)) {}

  // Accepted as a token scoped to projects, for which the platform names no
  // organisation: that of its projects is looked up apart (see
  // ProjectOwners).
  static BearerVerdict scopedToProjects() {
    BearerVerdict verdict(BearerStanding::accepted);
    verdict.scoped = true;
    return verdict;
  }

  bool operator==(const BearerVerdict&) const = default;

  BearerStanding standing;
  std::string org;
  bool scoped = false;
};

}  // namespace vorn::mcp
