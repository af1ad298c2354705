#pragma once

#include "tui/draw/lines.h"

namespace vorn::tui {

// Every line cut to width cells (with "…" where it was cut); a width of 0 or
// less cuts nothing.
Lines fit(Lines lines, int width);

}  // namespace vorn::tui
