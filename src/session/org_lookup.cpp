/*
 * Lists the caller's organisations and finds one of them by a single pass over that list.
 */
#include "session/org_lookup.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::session {

client::List<client::MyOrg> listOrgs(const Context& ctx, client::Client& client) {
  return withStep("list orgs", [&] { return client.listMyOrgs(ctx); });
}

client::MyOrg findOrg(const Context& ctx, client::Client& client, const std::string& wanted) {
  std::string folded = text::caseFold(wanted);
  for (const auto& org : listOrgs(ctx, client)) {
    // All three tests run on one organisation before the next, so an earlier name match wins over
    // a later id match.
    if (text::caseFold(org.name) == folded || org.id == wanted || org.zitadelID == wanted) return org;
  }
  throw Error(fmt::format("you are not a member of an org {} (vornctl orgs list)", text::quoted(wanted)));
}

}  // namespace vorn::session
