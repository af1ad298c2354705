#pragma once

#include <string>

#include "tui/keys/key_table.h"
#include "tui/state/model.h"

// The log search of the app screen.
namespace vorn::tui {

// The keys while the search prompt is open.
ModeTable searchKeys();
Cmd searchLogs(Model& m, const std::string& query);

}  // namespace vorn::tui
