#pragma once

#include <cstdint>
#include <string>

namespace vorn::tui {

// The command palette and its line editor. The zero value is closed.
// Positions count characters (code points) of line, never bytes.
struct Palette {
  bool open = false;
  bool editing = false;  // the line editor; else the command list
  std::string filter;    // typed in list mode
  int64_t cursor = 0;    // highlighted row of the filtered list
  std::string line;      // without the program's name
  int pos = 0;
  int selFrom = 0;  // a selection only when selFrom < selTo
  int selTo = 0;
  int hist = 0;  // index into the history while browsing it, -1 otherwise
  std::string draft;  // the line from before history browsing began
};

}  // namespace vorn::tui
