#include <fmt/format.h>

#include "cmd/shared/build_settings.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> versionCmd() {
  return cli::Command::make({
      .use = "version",
      .shortHelp = "Print the vornctl version",
      .args = cli::noArgs(),
      .run = [](cli::Command& cmd, const cli::Args&) { cmd.out() << fmt::format("vornctl {}\n", build::Version); },
  });
}

}  // namespace vorn::cmd
