#pragma once

#include "tui/keys/key_table.h"

namespace vorn::tui {

// The filter prompt. Every key shows the filtered lists from their top.
ModeTable filterKeys();

}  // namespace vorn::tui
