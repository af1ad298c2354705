#pragma once

#include "tui/draw/lines.h"
#include "tui/state/model.h"

namespace vorn::tui {

// The open app's summary over its Logs, Events or Metrics tab.
Lines viewApp(const Model& m);

}  // namespace vorn::tui
