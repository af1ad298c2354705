/*
 * Turns alert channel names into ids by fetching the channel list once and looking each name up in
 * a map. The first name without a channel throws, so a partial list is never returned.
 */
#include "session/channel_lookup.h"

#include <map>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "client/client.h"

namespace vorn::session {

std::vector<std::string> channelIDs(const Context& ctx, const Deps& deps, const std::vector<std::string>& names) {
  // Beside other names, "none" is looked up like any channel.
  if (names.size() == 1 && names.front() == "none") return {};
  auto channels = withStep("list channels", [&] { return deps.client->listNotificationChannels(ctx); });
  std::map<std::string, std::string> idByName;
  for (const auto& channel : channels) idByName[channel.name] = channel.id;
  std::vector<std::string> ids;
  for (const auto& name : names) {
    auto found = idByName.find(name);
    if (found == idByName.end()) {
      throw Error(fmt::format("no alert channel named {}; see vornctl notifications list", text::quoted(name)));
    }
    ids.push_back(found->second);
  }
  return ids;
}

}  // namespace vorn::session
