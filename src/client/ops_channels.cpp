// Notification channels of alerts.

#include "client/calls.h"
#include "client/request_path.h"

namespace vorn::client {

using json::Document;

// The path names no organisation; the one selected with setOrg travels in the X-Vorn-Org header.
List<NotificationChannel> Client::listNotificationChannels(const Context& ctx) {
  return getUnder<List<NotificationChannel>>(ctx, apiPath("/orgs/me/channels"), "channels");
}

NotificationChannel Client::createNotificationChannel(const Context& ctx, std::string_view name,
                                                      std::string_view kind, std::string_view url) {
  // The views are copied into strings, so the document holds its own text.
  return send<NotificationChannel>(
      ctx, "POST", apiPath("/orgs/me/channels"),
      Document{{"name", std::string(name)}, {"kind", std::string(kind)}, {"url", std::string(url)}});
}

// Nothing is returned from the reply, so a refused test shows only as the exception that a failed
// request throws.
void Client::testNotificationChannel(const Context& ctx, std::string_view channelID) {
  sendNothing(ctx, "POST", apiPath("/orgs/me/channels/{}/test", {channelID}));
}

void Client::deleteNotificationChannel(const Context& ctx, std::string_view channelID) {
  sendNothing(ctx, "DELETE", apiPath("/orgs/me/channels/{}", {channelID}));
}

}  // namespace vorn::client
