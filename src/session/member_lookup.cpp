/*
 * Resolves a typed text to one organisation member: it fetches the member list, lets namedBy apply
 * its matching rules and accepts only a single match.
 */
#include "session/member_lookup.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "session/named_by.h"

namespace vorn::session {

client::OrgMember resolveMember(const Context& ctx, const Deps& deps, std::string_view text) {
  auto members = deps.client->listOrgMembers(ctx);
  auto found = namedBy(members, text, &client::OrgMember::principalID, &client::OrgMember::email);
  if (found.size() > 1) {
    throw Error(fmt::format("{} matches {} members; give the principal id (vornctl members list)",
                            text::quoted(text), found.size()));
  }
  if (found.empty()) {
    // An empty text would make the sentence begin with a blank.
    std::string shown = text.empty() ? text::quoted(text) : text::visible(text);
    throw Error(fmt::format("{} is not a member of this organisation (vornctl members list)", shown));
  }
  // The match points into the local list, so the member is copied out before that list goes.
  return *found.front();
}

// The reference leads into the argument, so the member must outlive it.
const std::string& memberName(const client::OrgMember& member) {
  return member.email.empty() ? member.principalID : member.email;
}

}  // namespace vorn::session
