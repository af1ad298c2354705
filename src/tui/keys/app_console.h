#pragma once

#include "tui/state/model.h"

// The console of the open app, and the console access it needs first.
namespace vorn::tui {

// Turns console access on for the open app.
Cmd enableExec(Model& m);
// Opens a console on the open app with the terminal handed over.
Cmd console(Model& m);

}  // namespace vorn::tui
