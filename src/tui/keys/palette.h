#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/keys/key_table.h"
#include "tui/state/model.h"

// The command palette: the list of vornctl commands, filtered as the user
// types, and the run of an edited line.
namespace vorn::tui {

// The commands whose path and short text hold the filter, ignoring case.
std::vector<Command> paletteCommands(const Model& m);
// The app a prepared line names: the one under the cursor on the apps
// screen, the open one on the app screen.
std::optional<client::Deployment> current(const Model& m);
// The command's line with the app and project filled in, ending in a space.
std::string prefill(const Model& m, const Command& c);
// "usage: …" of the command the edited line runs; empty when none matches.
std::string hint(const Model& m);
// The keys of the palette's command list.
ModeTable paletteListKeys();
// Runs the edited line and closes the palette; a line that cannot run stays
// for mending, with the error in the status line.
Cmd runEditedLine(Model& m, const Key& k);

}  // namespace vorn::tui
