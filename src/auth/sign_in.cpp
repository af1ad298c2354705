#include "auth/sign_in.h"

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/json_mapping.h"
#include "base/text.h"
#include "http/escape.h"
#include "http/http.h"

namespace vorn::auth {

namespace {

constexpr std::string_view kScope = "openid profile email offline_access urn:zitadel:iam:user:resourceowner";
constexpr std::string_view kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";

http::Reply postForm(const Context& ctx, const std::string& url, const std::map<std::string, std::string>& form) {
  http::Request request{"POST", url, {{"Content-Type", "application/x-www-form-urlencoded"}}, {},
                        http::encodeForm(form)};
  return http::send(ctx, std::move(request));
}

// A successful token reply as a Token; an empty access token is a failure,
// never a sign-in to store.
Token tokenFrom(const TokenResponse& reply, std::string refreshToken) {
  if (reply.accessToken.empty()) throw Error("token response has no access token");
  return {reply.accessToken, std::move(refreshToken),
          std::chrono::system_clock::now() + std::chrono::seconds(reply.expiresIn), reply.tokenType};
}

}  // namespace

std::function<bool(const Context&, std::chrono::seconds)> waitBetweenPolls =
    [](const Context& ctx, std::chrono::seconds wait) { return ctx.sleepFor(wait); };

SignInServer SignInServer::forDomain(std::string_view authDomain, std::string_view clientID) {
  return {authDomain.empty() ? "" : "https://" + std::string(authDomain), std::string(clientID)};
}

DeviceAuthResponse startDeviceFlow(const Context& ctx, const SignInServer& server) {
  auto reply = withStep("device_authorization request", [&] {
    return postForm(ctx, server.deviceAuthorizationURL(), {{"client_id", server.clientID}, {"scope", std::string(kScope)}});
  });
  if (reply.status != 200) throw Error(fmt::format("device_authorization returned HTTP {}", reply.status));
  auto response = withStep("decode device_authorization response",
                           [&] { return json::decode<DeviceAuthResponse>(reply.body); });
  if (response.deviceCode.empty()) {
    throw Error("empty device_code in response — check your auth_domain and client_id");
  }
  return response;
}

TokenResponse postToken(const Context& ctx, const std::string& url, const std::map<std::string, std::string>& form) {
  auto reply = withStep("token request", [&] { return postForm(ctx, url, form); });
  return withStep("decode token response", [&] { return json::decode<TokenResponse>(reply.body); });
}

Token pollToken(const Context& ctx, const SignInServer& server, const std::string& deviceCode,
                int64_t intervalSeconds) {
  std::chrono::seconds interval(intervalSeconds > 0 ? intervalSeconds : 5);
  const std::chrono::seconds slowDown = interval + std::chrono::seconds(5);
  const std::map<std::string, std::string> form = {
      {"client_id", server.clientID}, {"device_code", deviceCode}, {"grant_type", std::string(kDeviceGrant)}};
  for (;;) {
    if (!waitBetweenPolls(ctx, interval)) throw Error("authentication timed out or cancelled");
    TokenResponse reply = postToken(ctx, server.tokenURL(), form);
    if (reply.error.empty()) return tokenFrom(reply, reply.refreshToken);
    if (reply.error == "authorization_pending") continue;
    if (reply.error == "slow_down") {
      interval = slowDown;
      continue;
    }
    if (reply.error == "access_denied") throw Error("access denied");
    if (reply.error == "expired_token") throw Error("device code expired — run 'vornctl login' again");
    throw Error(fmt::format("token error {}: {}", text::quoted(reply.error), text::visible(reply.errorDescription)));
  }
}

Token refresh(const Context& ctx, const SignInServer& server, const std::string& refreshToken) {
  if (!server.configured()) {
    throw Error(
        "this vornctl was built without AuthDomain and ClientID, so it cannot renew your login; "
        "install a release build, or build it with the CMake variables VORN_AUTH_DOMAIN and VORN_CLIENT_ID set");
  }
  TokenResponse reply = postToken(ctx, server.tokenURL(),
                                  {{"client_id", server.clientID},
                                   {"grant_type", "refresh_token"},
                                   {"refresh_token", refreshToken},
                                   {"scope", std::string(kScope)}});
  if (!reply.error.empty()) {
    throw Error(fmt::format("refresh error {}: {}", text::quoted(reply.error), text::visible(reply.errorDescription)));
  }
  return tokenFrom(reply, reply.refreshToken.empty() ? refreshToken : reply.refreshToken);
}

}  // namespace vorn::auth
