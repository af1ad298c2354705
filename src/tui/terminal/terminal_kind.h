#pragma once

#include "tui/terminal/colours.h"

namespace vorn::tui {

// What the environment says of the terminal that the view draws on.
struct TerminalKind {
  // False for TERM=dumb, a terminal that cannot address the cursor.
  bool addressesCursor = true;
  ColourDepth colours = ColourDepth::trueColour;
};

// From the values of TERM, COLORTERM and NO_COLOR, null for one not set: no
// colour when NO_COLOR is set and not empty; 24-bit colour when COLORTERM is
// "truecolor" or "24bit"; the 256-colour palette when TERM names a
// 256-colour terminal ("xterm-256color"); else the 16 basic colours.
TerminalKind terminalKind(const char* term, const char* colorTerm, const char* noColor);

// From this process's environment.
TerminalKind terminalKindOfEnvironment();

}  // namespace vorn::tui
