#pragma once

#include <string>
#include <vector>

#include "tui/keys/key_table.h"
#include "tui/state/model.h"

// The organisation picker.
namespace vorn::tui {

Cmd loadOrgs(Model& m);
Cmd switchOrg(Model& m, const client::MyOrg& org);
// The keys while the picker is open.
ModeTable orgPickerKeys();

}  // namespace vorn::tui
