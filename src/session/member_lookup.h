#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "client/records.h"
#include "session/deps.h"

namespace vorn::session {

// The organisation member a typed text names: its principal id, else its
// e-mail address exactly, else its address ignoring case when only one
// member has it. Throws when the text names no member or several.
client::OrgMember resolveMember(const Context& ctx, const Deps& deps, std::string_view text);

// How messages name a member: by e-mail address, else (a principal without
// one) by principal id. The raw value, to be shown through text::visible.
const std::string& memberName(const client::OrgMember& member);

}  // namespace vorn::session
