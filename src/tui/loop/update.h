#pragma once

#include "tui/state/model.h"

namespace vorn::tui {

struct Step {
  Model model;
  Cmd cmd;
};

// Takes one message; a pure function of the model and the message.
Step update(Model m, Msg msg);

}  // namespace vorn::tui
