#pragma once

#include "tui/state/model.h"

// Moving about the view: the cursor, the tabs, into a row and back out.
namespace vorn::tui {

void move(Model& m, int step);
Cmd setTab(Model& m, int tab);
Cmd open(Model& m);
// Opens the app of the All apps row under the cursor on the app screen.
Cmd openFromAll(Model& m);
Cmd back(Model& m);

}  // namespace vorn::tui
