#pragma once

#include <string>

#include "base/context.h"
#include "client/client.h"

// Finding the caller's organisations, for every front end.
namespace vorn::session {

// The caller's organisations; throws "list orgs: <cause>".
client::List<client::MyOrg> listOrgs(const Context& ctx, client::Client& client);

// The first of the caller's organisations whose name equals the text
// ignoring case, or whose id or identity-provider id equals it.
client::MyOrg findOrg(const Context& ctx, client::Client& client, const std::string& wanted);

}  // namespace vorn::session
