#pragma once

#include <string>

#include "tui/state/model.h"

// The log search of the app screen.
namespace vorn::tui {

// Every key while the search prompt is open.
Cmd searchKey(Model& m, const Key& k);
Cmd searchLogs(Model& m, const std::string& query);

}  // namespace vorn::tui
