#pragma once

#include "tui/draw/layout.h"
#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The body of the current data view.
Lines renderView(const Model& m);
// What the body keeps on a screen too low for it: a table its window,
// whose selected row may be the last; a text or an error its start.
BodyKept renderViewKept(const Model& m);

}  // namespace vorn::tui
