#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The line cut into arguments as a shell would, with quotes and backslashes
// but no expansion. Throws "unfinished quote".
std::vector<std::string> splitArgs(std::string_view line);
// The argument written so that splitArgs reads it back as this one
// argument: unchanged when it holds no white space, quote or backslash,
// else in single quotes.
std::string quoteArg(std::string_view arg);
// The arguments joined by blanks, each written with quoteArg.
std::string commandLine(const std::vector<std::string>& args);

// Every key while the palette or the line editor is open.
Cmd paletteKey(Model& m, const Key& k);
// The palette's lines, drawn in place of the tab row and the body.
std::vector<std::string> viewPalette(const Model& m);

}  // namespace vorn::tui
