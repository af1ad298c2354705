#pragma once

#include <vector>

#include "tui/keys/key_table.h"

namespace vorn::tui {

// "tab", "shift+tab" and the digits; on the app screen the arrows and
// "h"/"l" step through the tabs too, where elsewhere they go back and open.
std::vector<KeyBinding> tabRowKeys(Screen screen);
// The keys that mean the same on every screen. The app screen scrolls
// rather than selects and leaves "h" and "left" to its tab row.
std::vector<KeyBinding> everydayKeys(Screen screen);
// The keys that no mode keeps from the view: "ctrl+z" stops it, as a stop
// from the terminal would if the console were not raw.
std::vector<KeyBinding> everyModeKeys();
// The help and the activity overlays: any key closes them and does nothing
// else.
ModeTable overlayKeys();

}  // namespace vorn::tui
