/*
 * Declares flags for several command families; parsed values go through the caller's pointer,
 * which must stay valid until then.
 */
#include "cmd/shared/flags.h"

namespace vorn::cmd {

void projectFlag(cli::Command& cmd, std::string* target) {
  cmd.flags().addText("project", 0, target, "", "Project name (required)");
  cmd.flags().markRequired("project");
}

void forceFlag(cli::Command& cmd, bool* target) {
  cmd.flags().addToggle("force", 0, target, false, "Skip confirmation prompt");
}

}  // namespace vorn::cmd
