#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/token.h"
#include "base/context.h"
#include "base/error.h"
#include "base/json_fields.h"
#include "http/http.h"

namespace vorn::auth {

// Where the sign-in server is and who the program is to it. The program
// always uses forDomain(AuthDomain, ClientID); tests point baseURL at a local
// fake.
struct SignInServer {
  std::string baseURL;  // "https://" + host; empty when the program has no sign-in host
  std::string clientID;
  // Bounds each request, as the API client's do.
  std::chrono::milliseconds timeout = http::kRequestTimeout;

  static SignInServer forDomain(std::string_view authDomain, std::string_view clientID);

  bool configured() const { return !baseURL.empty() && !clientID.empty(); }
  std::string deviceAuthorizationURL() const { return baseURL + "/oauth/v2/device_authorization"; }
  std::string tokenURL() const { return baseURL + "/oauth/v2/token"; }
};

// A count of seconds as sign-in servers write it: a JSON number (3600,
// 3600.0, 2.5, 1e20) or a string holding one ("3600"), a fraction rounded up,
// none or less read as 0 and anything over a year as a year, so that a
// server's figure added to a clock cannot overflow it. Anything else does
// not fit.
struct WholeSeconds {
  int64_t count = 0;

  // The count from none to a year.
  std::chrono::seconds bounded() const;
};

// How long a device code is taken to last when the device reply's
// expires_in is absent or unusable (0 or less): long enough for a person to
// sign in, and the server still says when the code has expired.
inline constexpr std::chrono::seconds kAssumedCodeLifetime = std::chrono::minutes(15);

// The device authorisation's reply. Its numbers are read leniently, as the
// token reply's: one that does not fit is left out.
struct DeviceAuthResponse {
  std::string deviceCode;
  std::string userCode;
  std::string verificationUri;
  std::string verificationUriComplete;
  std::optional<WholeSeconds> expiresIn;  // how long the device code lasts
  std::optional<WholeSeconds> interval;   // between polls

  // expires_in, or kAssumedCodeLifetime when it is absent or 0.
  std::chrono::seconds codeLifetime() const;

  static constexpr auto fields() {
    return std::tuple{json::field("device_code", &DeviceAuthResponse::deviceCode),
                      json::field("user_code", &DeviceAuthResponse::userCode),
                      json::field("verification_uri", &DeviceAuthResponse::verificationUri),
                      json::field("verification_uri_complete", &DeviceAuthResponse::verificationUriComplete),
                      json::field("expires_in", &DeviceAuthResponse::expiresIn),
                      json::field("interval", &DeviceAuthResponse::interval)};
  }
};

// A reply of the token endpoint. It is read leniently: a field that does not
// fit is left empty, so that a reply with an access token is never lost over
// a field the program can do without.
struct TokenResponse {
  std::string accessToken;
  std::string refreshToken;
  std::optional<WholeSeconds> expiresIn;
  std::string tokenType;
  std::string scope;  // what was granted; empty when the server did not say
  std::string error;
  std::string errorDescription;
  // Of the HTTP reply, not JSON keys: its status, and how long its
  // Retry-After asks to wait when it has one.
  int status = 0;
  std::optional<std::chrono::seconds> retryAfter;

  // The server says it cannot answer now rather than refusing: a 5xx status
  // or "temporarily_unavailable".
  bool serverUnavailable() const { return status >= 500 || error == "temporarily_unavailable"; }
  // The server asks to be asked less often: 429 Too Many Requests.
  bool rateLimited() const { return status == 429; }

  static constexpr auto fields() {
    return std::tuple{json::field("access_token", &TokenResponse::accessToken),
                      json::field("refresh_token", &TokenResponse::refreshToken),
                      json::field("expires_in", &TokenResponse::expiresIn),
                      json::field("token_type", &TokenResponse::tokenType),
                      json::field("scope", &TokenResponse::scope),
                      json::field("error", &TokenResponse::error),
                      json::field("error_description", &TokenResponse::errorDescription)};
  }
};

// The sign-in server gave no answer that settles the request: no reply (a
// failed connection, the time-out), or a reply that is an error of its own
// (a 5xx reply, one that is no JSON, "temporarily_unavailable"). Asking
// again later may succeed; a sign-in it was asked to renew is still the
// stored one.
class ServerUnreachableError : public TypedError<ServerUnreachableError> {
 public:
  // What came back.
  enum class Answer { none, error };

  // For a reply that is an error of the server's own.
  explicit ServerUnreachableError(std::string message, std::optional<std::chrono::seconds> retryAfter = {})
      : TypedError(std::move(message)), retryAfter_(retryAfter) {}
  // Takes over the failure's text and cause.
  ServerUnreachableError(const Error& failure, Answer answer)
      : TypedError(failure.message(), failure.cause()), answer_(answer) {}

  Answer answer() const { return answer_; }
  // How long the server asked to wait, when it said.
  std::optional<std::chrono::seconds> retryAfter() const { return retryAfter_; }

 private:
  Answer answer_ = Answer::error;
  std::optional<std::chrono::seconds> retryAfter_;
};

// The sign-in server asked to slow down (429) instead of renewing: the
// sign-in it was asked to renew is still the stored one, and asking again
// later, after retryAfter when it said, may succeed.
class RateLimitedError : public TypedError<RateLimitedError> {
 public:
  RateLimitedError(std::string message, std::optional<std::chrono::seconds> retryAfter)
      : TypedError(std::move(message)), retryAfter_(retryAfter) {}

  std::optional<std::chrono::seconds> retryAfter() const { return retryAfter_; }

 private:
  std::optional<std::chrono::seconds> retryAfter_;
};

// The sign-in server renewed the sign-in, sending a new refresh token, and
// the program refused the sign-in it sent: the refresh token it renewed is
// spent, and sent again it would look stolen to the server, which may revoke
// the whole grant. The message is the refusal's.
class SpentRefreshTokenError : public TypedError<SpentRefreshTokenError> {
 public:
  SpentRefreshTokenError(const Error& refusal, std::optional<Token> successor)
      : TypedError(refusal.message(), refusal.cause()), successor_(std::move(successor)) {}

  // What is to be stored in place of the spent sign-in: the new refresh
  // token with an access token that counts as expired, so that the next
  // command renews with it; nothing when even that cannot be kept (a
  // control byte, or past kMaxSignInBytes), so that the stored sign-in is
  // removed and the next command asks for a login.
  const std::optional<Token>& successor() const { return successor_; }

 private:
  std::optional<Token> successor_;
};

// Starts the device authorisation grant. Throws "device_authorization
// request: …", "device_authorization error %q: %s" for a refusal that names
// its OAuth error, "device_authorization returned HTTP %d" for another reply
// but 200, "decode device_authorization response: …" for one that is no JSON
// or, for a reply without device code, "empty device_code in response —
// check your auth_domain and client_id".
DeviceAuthResponse startDeviceFlow(const Context& ctx, const SignInServer& server);

// Polls the token endpoint every interval seconds (5 when 0 or less, 5 more
// each time the server asks to slow down, with "slow_down" or a 429) until
// the user has signed in; a wait after a reply with Retry-After lasts at
// least what it asks. Polling goes on at the same interval through
// ServerUnreachableError, which `warn` is told of the first time, as a
// warning line for the user: "Warning: the sign-in server cannot be reached
// (…); still trying until the code expires" when no reply came, "…
// answered with an error (…) …" for a reply. Throws "authentication timed out or cancelled"
// when the context ends, also during a poll, "the sign-in server asked to
// wait <wait> before the next poll, longer than the code lives — run
// 'vornctl login' again later" at once when a Retry-After outlasts the
// context's deadline (the code's expiry), "access denied", "device code
// expired — run 'vornctl login' again", "token error %q: %s" for other
// refusals and the errors of a reply that gives no usable sign-in
// (tokenFrom).
Token pollToken(const Context& ctx, const SignInServer& server, const std::string& deviceCode,
                int64_t intervalSeconds, const std::function<void(const std::string& warning)>& warn);

// Renews the sign-in with the refresh grant, asking for the scope it was
// granted (none when it does not know, which the server reads as the same
// scope). A reply without refresh token or scope keeps the sign-in's own.
// Throws when the program has no sign-in settings, "the sign-in cannot be
// renewed: it has no refresh token", asking nothing, "refresh error %q: %s"
// for a refusal, the errors of a reply that gives no usable sign-in
// (tokenFrom), as SpentRefreshTokenError when that reply brought a new
// refresh token, and, not wrapped, RateLimitedError for a 429 and
// ServerUnreachableError when the server gave no answer that settles it.
Token refresh(const Context& ctx, const SignInServer& server, const Token& current);

// POSTs a form (keys in ascending order) to the token endpoint and reads the
// reply, whatever its status. Throws ServerUnreachableError "token request:
// …" when no reply came, "token endpoint returned HTTP %d" for a 5xx reply
// without OAuth error and "decode token response: …" for one that is no
// JSON (but for a 429, which the caller judges).
TokenResponse postToken(const Context& ctx, const SignInServer& server, const std::map<std::string, std::string>& form);

// How pollToken waits between polls: false when the context ended first.
// Replaceable so tests can watch the waits without spending them.
extern std::function<bool(const Context&, std::chrono::seconds)> waitBetweenPolls;

}  // namespace vorn::auth
