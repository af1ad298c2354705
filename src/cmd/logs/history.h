#pragma once

#include <cstdint>
#include <string>

#include "cli/command.h"
#include "session/deps.h"

namespace vorn::cmd {

// The stored lines of a window, as "<local time>  <text>" on the command's
// output; a window without lines, or with more lines than were returned, is
// said on its error output.
void printLogHistory(cli::Command& cmd, const session::Deps& deps, const std::string& projectID, const std::string& app,
                     const std::string& since, int64_t tail, const std::string& until, const std::string& grep);

}  // namespace vorn::cmd
