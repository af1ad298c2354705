#pragma once

#include <initializer_list>

#include "tui/state/model.h"

namespace vorn::tui {

// The modes that take every key, in the order in which they take them, and
// the normal mode after them. Several can be set at once; the earliest set
// takes the key.
enum class Mode { question, overlay, logSearch, orgPicker, palette, filter, normal };

// The mode that takes keys now. With modes left out, the one that would if
// those were not set: the drawing leaves out the modes it shows in the
// status line, the timer the overlays, which nothing typed is lost under.
Mode activeMode(const Model& m, std::initializer_list<Mode> leftOut = {});
// The mode whose block the frame draws in place of the tab row and the
// body, or normal: the question and the prompts show in the status line of
// whatever is drawn.
Mode drawnMode(const Model& m);

}  // namespace vorn::tui
