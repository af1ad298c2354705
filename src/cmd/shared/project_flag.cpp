/*
 * Gives a command a mandatory project flag, stored in the caller's string.
 */
#include "cmd/shared/project_flag.h"

namespace vorn::cmd {

void projectFlag(cli::Command& cmd, std::string* target) {
  cmd.flags().addText("project", 0, target, "", "Project name (required)");
  cmd.flags().markRequired("project");
}

}  // namespace vorn::cmd
