#pragma once

#include "cli/command.h"
#include "session/deps.h"
#include "tui/state/services.h"

namespace vorn::cmd {

// The services of one run of the view: launchers of vornctl children, the
// organisation switch, browser, clipboard, metric formatting, the palette's
// commands and its history, and the data tables read through the client. The
// launchers keep the root and Deps for the whole run.
tui::Options tuiOptions(const cli::Command& root, const session::DepsPtr& deps);

}  // namespace vorn::cmd
