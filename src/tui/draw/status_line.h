#pragma once

#include <string>

#include "tui/state/model.h"
#include "tui/state/status_messages.h"

namespace vorn::tui {

// What the user must know now; empty when there is nothing to say.
std::string statusLine(const Model& m);
// The question asked before a confirmed action runs.
std::string confirmText(const Model& m);
// The message that the frame's status line tells; none when an overlay
// hides the status line, or a question, a prompt or a load goes before
// every message on it.
StatusMessage toldMessage(const Model& m);

}  // namespace vorn::tui
