#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

// The organisation picker and the app console.
namespace vorn::tui {

Cmd loadOrgs(Model& m);
// Every key while the picker is open.
Cmd orgKey(Model& m, const Key& k);
Cmd switchOrg(Model& m, const client::MyOrg& org);
// Turns console access on for the open app.
Cmd enableExec(Model& m);
// Opens a console on the open app with the terminal handed over.
Cmd console(Model& m);

}  // namespace vorn::tui
