#pragma once

namespace vorn::tui {

// Stops the process as a stop from the terminal does by default, whatever
// handler SIGTSTP has, and returns once the process is continued; the
// handler is in place again then.
void stopUntilContinued();

}  // namespace vorn::tui
