#pragma once

#include <functional>
#include <memory>

#include "cli/command.h"
#include "session/deps.h"
#include "tui/state/api.h"
#include "tui/state/services.h"

namespace vorn::cmd {

// Starts the terminal view (tui::run); replaceable for tests.
extern std::function<void(std::shared_ptr<tui::API> api, tui::Options opt)> runView;

// "vornctl tui": the view, whether or not the terminal is a console.
std::unique_ptr<cli::Command> tuiCmd(session::DepsPtr deps);

// The root's own run: the view in a console, else the root's help.
cli::RunFunc rootRunFunc(session::DepsPtr deps);

}  // namespace vorn::cmd
