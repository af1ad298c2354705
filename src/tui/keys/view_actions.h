#pragma once

#include <optional>
#include <string>

#include "tui/state/model.h"

// The single-key actions of the data views.
namespace vorn::tui {

// The keys of the current data view; nothing when the key is not one of them.
std::optional<Cmd> viewKey(Model& m, const Key& k);
// Opens https://host in the browser: a notice, or the opener's error.
bool openHost(Model& m, const std::string& host);

}  // namespace vorn::tui
