/*
 * Answers from a cache that is filled in the background. A miss in find hands lookUp to a started
 * thread and returns none at once; a later find sees what lookUp stored. One mutex guards the
 * cache and the set of digests in progress, and is let go before the thread is started and while
 * the listing runs.
 */
#include "mcp/project_owners.h"

#include <utility>

#include "base/logger.h"
#include "mcp/bearer_checks.h"

namespace vorn::mcp {

ProjectOwners::ProjectOwners(OrgOfProjects lookup, Start start, Context lookups, Now now, Rules rules)
    : lookup_(std::move(lookup)), start_(std::move(start)), lookups_(std::move(lookups)), now_(std::move(now)),
      rules_(rules), found_(rules.remembered, rules.mostRemembered) {}

std::optional<std::string> ProjectOwners::find(const std::string& token) {
  if (!lookup_) return std::nullopt;
  std::string digest = tokenDigest(token);
  Clock::time_point now = now_();
  {
    std::lock_guard lock(mutex_);
    if (std::optional<BearerVerdict> known = found_.find(digest, now)) return known->org;
    // The insert both tests and claims the digest. The context is tested first, so a finished one
    // leaves no claim behind.
    if (lookups_.done() || !looking_.insert(digest).second) return std::nullopt;
  }
  bool started = false;
  try {
    started = start_([this, token, digest, now] { lookUp(token, digest, now); });
  } catch (...) {
    logging::recordCurrentErrorQuietly("start the look-up of a bearer token's organisation");
  }
  // Without a thread, lookUp never releases the claim, which would block later look-ups of this
  // token.
  if (!started) {
    std::lock_guard lock(mutex_);
    looking_.erase(digest);
  }
  return std::nullopt;
}

void ProjectOwners::lookUp(const std::string& token, const std::string& digest, Clock::time_point asked) noexcept {
  std::optional<std::string> org;
  try {
    org = lookup_(lookups_.withTimeout(rules_.timeout), token);
  } catch (...) {
    logging::recordCurrentErrorQuietly("look up the organisation of a bearer token's projects");
  }
  std::lock_guard lock(mutex_);
  looking_.erase(digest);
  if (!org) return;
  try {
    // Lifetime counts from the request: with 60 seconds remembered, a look-up that took 8 leaves
    // 52.
    found_.remember(digest, {BearerStanding::accepted, std::move(*org)}, asked);
  } catch (...) {
    // Looked up again by the next request.
    logging::recordCurrentErrorQuietly("remember the organisation of a bearer token's projects");
  }
}

}  // namespace vorn::mcp
