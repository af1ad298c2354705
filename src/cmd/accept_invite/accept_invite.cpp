#include <memory>

#include "client/client.h"
#include "cmd/shared/families.h"

namespace vorn::cmd {

std::unique_ptr<cli::Command> acceptInviteCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "accept-invite <token>",
      .shortHelp = "Accept an org membership invitation",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            deps->client->acceptInvitation(cmd.context(), args[0]);
            cmd.out() << "Invitation accepted. You are now a member of the org.\n";
          },
  });
}

}  // namespace vorn::cmd
