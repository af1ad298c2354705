#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

// Log search and the activity list.
namespace vorn::tui {

Cmd searchKey(Model& m, const Key& k);
Cmd searchLogs(Model& m, const std::string& query);

// Appends a running command to the activity list, its arguments quoted as
// the questions show them, keeping the last 100.
void record(Model& m, const std::vector<std::string>& args);
// The activity overlay's lines.
std::vector<std::string> viewActivity(const Model& m);

}  // namespace vorn::tui
