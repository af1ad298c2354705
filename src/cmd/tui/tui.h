#pragma once

#include <functional>
#include <memory>

#include "tui/state/api.h"
#include "tui/state/services.h"

namespace vorn::cmd {

// Starts the terminal view (tui::run); replaceable for tests.
extern std::function<void(std::shared_ptr<tui::API> api, tui::Options opt)> runView;

}  // namespace vorn::cmd
