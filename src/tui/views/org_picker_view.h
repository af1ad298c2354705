#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The organisation picker's lines, drawn in place of the tab row and the body.
Lines viewOrgs(const Model& m);

}  // namespace vorn::tui
