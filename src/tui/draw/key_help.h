#pragma once

#include <string>

#include "tui/draw/lines.h"
#include "tui/state/model.h"

// The keys the view shows, read from the screens' key tables: under the body,
// and in full on "?".
namespace vorn::tui {

// The key help of the screen, its lines separated by "\n".
std::string help(const Model& m);
// The key help dimmed and wrapped to the width, as drawn.
Lines keyHelp(const Model& m);
// The full help shown by "?".
Lines helpOverlay();

}  // namespace vorn::tui
