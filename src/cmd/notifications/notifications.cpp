#include "cmd/notifications/notifications.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/error.h"
#include "base/table_writer.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/families.h"
#include "session/channel_lookup.h"

namespace vorn::cmd {

namespace {

constexpr const char* kNotificationsLongHelp =
    "Every alert of your deployments is mailed to the organisation's owners and\n"
    "admins. A channel posts it to Slack, Microsoft Teams, Discord or your own https\n"
    "endpoint as well. Only owners and admins can add, test or remove channels.\n"
    "\n"
    "  vornctl notifications list\n"
    "  vornctl notifications add ops --kind slack --url https://hooks.slack.com/services/...\n"
    "  vornctl notifications test ops\n"
    "  vornctl notifications delete ops\n"
    "\n"
    "A webhook is signed: X-Vorn-Signature is sha256=HMAC(key, \"<X-Vorn-Timestamp>.<body>\").\n"
    "The key is printed once, when the webhook is added.";

std::string lastDelivery(const client::NotificationChannel& channel) {
  if (!channel.lastError.empty()) return "failed: " + channel.lastError;
  if (!channel.lastSentAt.empty()) return "ok " + channel.lastSentAt;
  return "-";
}

// The id of the one channel a command acts on.
std::string channelID(const Context& ctx, const session::Deps& deps, const std::string& name) {
  auto ids = session::channelIDs(ctx, deps, {name});
  if (ids.empty()) {
    throw Error("\"none\" names no channel: it means email only in alert rules; give a channel name from vornctl "
                "notifications list");
  }
  return ids.front();
}

std::unique_ptr<cli::Command> notificationsListCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "list",
      .shortHelp = "List the organisation's alert channels",
      .args = cli::noArgs(),
      .run =
          [deps](cli::Command& cmd, const cli::Args&) {
            auto channels = withStep("list channels", [&] {
              return deps->client->listNotificationChannels(cmd.context());
            });
            if (channels.empty()) {
              cmd.out() << "No alert channels; alerts go out by email. Add one with: vornctl notifications add <name> "
                           "--kind slack --url <webhook-url>\n";
              return;
            }
            TableWriter table(cmd.out());
            table.row({"NAME", "KIND", "LAST DELIVERY"});
            for (const auto& channel : channels) table.row({channel.name, channel.kind, lastDelivery(channel)});
            table.flush();
          },
  });
}

std::unique_ptr<cli::Command> notificationsTestCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "test <name>",
      .shortHelp = "Send a test message to a channel",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            std::string id = channelID(ctx, *deps, args[0]);
            withStep("test channel", [&] { deps->client->testNotificationChannel(ctx, id); });
            cmd.out() << fmt::format("Test message delivered to {}.\n", text::quoted(args[0]));
          },
  });
}

std::unique_ptr<cli::Command> notificationsDeleteCmd(session::DepsPtr deps) {
  return cli::Command::make({
      .use = "delete <name>",
      .shortHelp = "Remove an alert channel",
      .args = cli::exactArgs(1),
      .run =
          [deps](cli::Command& cmd, const cli::Args& args) {
            const Context& ctx = cmd.context();
            std::string id = channelID(ctx, *deps, args[0]);
            withStep("delete channel", [&] { deps->client->deleteNotificationChannel(ctx, id); });
            cmd.out() << fmt::format("Channel {} removed.\n", text::quoted(args[0]));
          },
  });
}

}  // namespace

std::unique_ptr<cli::Command> notificationsCmd(session::DepsPtr deps) {
  auto group = cli::Command::make({
      .use = "notifications",
      .shortHelp = "Alert channels: Slack, Teams, Discord or a signed webhook",
      .longHelp = kNotificationsLongHelp,
      .aliases = {"channels"},
  });
  group->add(notificationsListCmd(deps));
  group->add(notificationsAddCmd(deps));
  group->add(notificationsTestCmd(deps));
  group->add(notificationsDeleteCmd(deps));
  return group;
}

}  // namespace vorn::cmd
