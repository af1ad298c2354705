#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/token.h"
#include "base/context.h"
#include "base/json_fields.h"

namespace vorn::auth {

// Where the sign-in server is and who the program is to it. The program
// always uses forDomain(AuthDomain, ClientID); tests point baseURL at a local
// fake.
struct SignInServer {
  std::string baseURL;  // "https://" + host; empty when the program has no sign-in host
  std::string clientID;

  static SignInServer forDomain(std::string_view authDomain, std::string_view clientID);

  bool configured() const { return !baseURL.empty() && !clientID.empty(); }
  std::string deviceAuthorizationURL() const { return baseURL + "/oauth/v2/device_authorization"; }
  std::string tokenURL() const { return baseURL + "/oauth/v2/token"; }
};

struct DeviceAuthResponse {
  std::string deviceCode;
  std::string userCode;
  std::string verificationUri;
  std::string verificationUriComplete;
  int64_t expiresIn = 0;  // seconds
  int64_t interval = 0;   // seconds between polls

  static constexpr auto fields() {
    return std::tuple{json::field("device_code", &DeviceAuthResponse::deviceCode),
                      json::field("user_code", &DeviceAuthResponse::userCode),
                      json::field("verification_uri", &DeviceAuthResponse::verificationUri),
                      json::field("verification_uri_complete", &DeviceAuthResponse::verificationUriComplete),
                      json::field("expires_in", &DeviceAuthResponse::expiresIn),
                      json::field("interval", &DeviceAuthResponse::interval)};
  }
};

struct TokenResponse {
  std::string accessToken;
  std::string refreshToken;
  int64_t expiresIn = 0;
  std::string tokenType;
  std::string error;
  std::string errorDescription;

  static constexpr auto fields() {
    return std::tuple{json::field("access_token", &TokenResponse::accessToken),
                      json::field("refresh_token", &TokenResponse::refreshToken),
                      json::field("expires_in", &TokenResponse::expiresIn),
                      json::field("token_type", &TokenResponse::tokenType),
                      json::field("error", &TokenResponse::error),
                      json::field("error_description", &TokenResponse::errorDescription)};
  }
};

// Starts the device authorisation grant. Throws "device_authorization
// request: …", "device_authorization returned HTTP %d", "decode
// device_authorization response: …" or, for a reply without device code,
// "empty device_code in response — check your auth_domain and client_id".
DeviceAuthResponse startDeviceFlow(const Context& ctx, const SignInServer& server);

// Polls the token endpoint every interval seconds (5 when 0 or less, that
// plus 5 after the server asks to slow down) until the user has signed in.
// Throws "authentication timed out or cancelled" when the context ends,
// "access denied", "device code expired — run 'vornctl login' again",
// "token error %q: %s" for other refusals, and postToken's errors.
Token pollToken(const Context& ctx, const SignInServer& server, const std::string& deviceCode,
                int64_t intervalSeconds);

// Renews a sign-in with the refresh grant. A reply without refresh token
// keeps the given one, so the sign-in stays renewable. Throws when the
// program has no sign-in settings, "refresh error %q: %s" and postToken's
// errors.
Token refresh(const Context& ctx, const SignInServer& server, const std::string& refreshToken);

// POSTs a form (keys in ascending order) to a token endpoint and decodes the
// reply whatever its status. Throws "token request: …" or "decode token
// response: …".
TokenResponse postToken(const Context& ctx, const std::string& url, const std::map<std::string, std::string>& form);

// How pollToken waits between polls: false when the context ended first.
// Replaceable so tests can watch the waits without spending them.
extern std::function<bool(const Context&, std::chrono::seconds)> waitBetweenPolls;

}  // namespace vorn::auth
