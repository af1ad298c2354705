#pragma once

#include "tui/state/model.h"
#include "tui/terminal/screen_writer.h"

namespace vorn::tui {

// The frame of the model; drawing never changes the model.
Frame view(const Model& m);

// Where the main screen's tab row and body land on the terminal (also under
// an overlay, which the mouse does not look at), rows counted from 0.
struct Placement {
  int tabRow = -1;  // -1 when the screen is too low for it
  int bodyTop = 0;  // the row of the first body line drawn
  int bodyFrom = 0;  // which line of the body that is
  int bodyCount = 0;

  // The line of the body drawn on row y, or -1.
  int bodyLine(int y) const;
};
Placement placement(const Model& m);

}  // namespace vorn::tui
