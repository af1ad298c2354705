#pragma once

#include "tui/keys/key_table.h"

namespace vorn::tui {

// The y/n question that waits, on every screen: "y" does what was asked,
// every other key cancels it.
ModeTable questionKeys();

}  // namespace vorn::tui
