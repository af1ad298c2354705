/*
 * Loads, switches and handles keys for organisations, returning an empty command and leaving the
 * model as it was.
 */
#include "tui/org_picker.h"

namespace vorn::tui {

Cmd loadOrgs(Model&) { return {}; }

Cmd orgKey(Model&, const Key&) { return {}; }

Cmd switchOrg(Model&, const client::MyOrg&) { return {}; }

Cmd enableExec(Model&) { return {}; }

Cmd console(Model&) { return {}; }

}  // namespace vorn::tui
