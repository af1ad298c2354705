#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/notifications/notifications.h"

namespace vorn::cmd {

namespace {

constexpr std::array<std::string_view, 4> kKinds = {"slack", "teams", "discord", "webhook"};

void checkChannel(const std::string& name, const std::string& kind, const std::string& url) {
  // Alone, "none" means e-mail only: a channel of that name could be neither
  // chosen alone for a rule nor tested nor removed.
  if (name == "none") throw Error("a channel cannot be named \"none\": that word means email only");
  if (std::find(kKinds.begin(), kKinds.end(), kind) == kKinds.end()) {
    throw Error("--kind must be slack, teams, discord or webhook");
  }
  if (!url.starts_with("https://")) throw Error("--url must start with https://");
}

struct AddOptions {
  std::string kind;
  std::string url;
};

}  // namespace

std::unique_ptr<cli::Command> notificationsAddCmd(session::DepsPtr deps) {
  auto opts = std::make_shared<AddOptions>();
  auto cmd = cli::Command::make({
      .use = "add <name>",
      .shortHelp = "Add an alert channel",
      .args = cli::exactArgs(1),
      .run =
          [deps, opts](cli::Command& cmd, const cli::Args& args) {
            checkChannel(args[0], opts->kind, opts->url);
            auto added = withStep("add channel", [&] {
              return deps->client->createNotificationChannel(cmd.context(), args[0], opts->kind, opts->url);
            });
            std::string name = text::visible(added.name);
            cmd.out() << fmt::format("Channel {} ({}) added. Check it with: vornctl notifications test {}\n",
                                     text::quoted(added.name), text::visible(added.kind), name);
            // The platform shows the key this once; it is kept nowhere here.
            if (!added.signingKey.empty()) {
              cmd.out() << fmt::format("Signing key (shown only now): {}\n", text::visible(added.signingKey));
            }
          },
  });
  auto& flags = cmd->flags();
  flags.addText("kind", 0, &opts->kind, "", "slack, teams, discord or webhook (required)");
  flags.markRequired("kind");
  flags.addText("url", 0, &opts->url, "", "The https URL to post to (required)");
  flags.markRequired("url");
  return cmd;
}

}  // namespace vorn::cmd
