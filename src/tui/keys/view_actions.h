#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/state/model.h"

namespace vorn::tui {

// The keys of the current data view; nothing when the key is not one of them.
std::optional<Cmd> viewKey(Model& m, const Key& k);
// Runs vornctl with the arguments on the terminal; nothing without a runner.
Cmd runArgs(const Model& m, const std::vector<std::string>& args);
// The question asked before a confirmed action runs.
std::string confirmText(const Model& m);
// The current data view's action keys with their labels; empty without any.
std::string viewHelp(const Model& m);
// Opens https://host in the browser: a notice, or the opener's error.
bool openHost(Model& m, const std::string& host);
// The body of the current data view.
std::vector<std::string> renderView(const Model& m);

}  // namespace vorn::tui
