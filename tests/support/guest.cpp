/*
 * Turns a session request into a reply: the key named in the JSON body is certified through issue,
 * and the session's fields go back as JSON.
 */
#include "support/guest.h"

#include <nlohmann/json.hpp>

namespace vorn::testing {

Reply Guest::sessionReply(const RecordedRequest& request) const {
  auto body = nlohmann::json::parse(request.body, nullptr, false);
  // With exceptions off, unreadable JSON parses to a discarded value, which is no object, so it
  // gets the same 400 as a missing key.
  if (!body.is_object() || !body.contains("public_key")) return {.status = 400, .body = R"({"error": "no key"})"};
  exec::IssuedSession session = issue(body["public_key"].get<std::string>());
  nlohmann::json reply = {{"gateway_url", session.gatewayUrl}, {"ticket", session.ticket},
                          {"certificate", session.certificate}, {"host_key", session.hostKey},
                          {"user", session.user},                {"expires_at", "2030-01-01T00:00:00Z"}};
  return {.status = 200, .body = reply.dump()};
}

}  // namespace vorn::testing
