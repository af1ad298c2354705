#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The Logs tab under `above` rows of the body (the app's summary).
Lines viewLogs(const Model& m, int above);

}  // namespace vorn::tui
