#pragma once

#include <string>

#include "tui/state/model.h"

namespace vorn::tui {

// What the user must know now; empty when there is nothing to say.
std::string statusLine(const Model& m);
// The question asked before a confirmed action runs.
std::string confirmText(const Model& m);
// Whether the frame shows the error the last follow ended with: no overlay
// hides the status line, and no question, prompt or load comes before the
// error on it.
bool showsFollowError(const Model& m);

}  // namespace vorn::tui
