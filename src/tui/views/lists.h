#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

// The project, All apps and app lists, in a window that holds their cursor.
namespace vorn::tui {

Lines viewProjects(const Model& m);
Lines viewAll(const Model& m);
Lines viewApps(const Model& m);

}  // namespace vorn::tui
