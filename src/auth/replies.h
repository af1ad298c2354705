#pragma once

// What the sign-in server's replies mean to the program, for the calls of
// sign_in.cpp.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "auth/sign_in.h"
#include "auth/token.h"
#include "base/json_mapping.h"
#include "http/http.h"

namespace vorn::json {

template <>
struct Codec<auth::WholeSeconds> {
  static void decode(Document& value, auth::WholeSeconds& out);
};

}  // namespace vorn::json

namespace vorn::auth {

// How long a sign-in is taken to last when the token reply's expires_in is
// absent or unusable (zero or less): short, so that a token that lives less
// is renewed soon, and well beyond the 30 seconds before expiry from which a
// token counts as expired, so that one renewal serves many requests.
inline constexpr std::chrono::seconds kAssumedLifetime = std::chrono::minutes(5);
// The longest lifetime or wait taken from a reply; a longer one counts as
// this.
inline constexpr std::chrono::seconds kLongestLifetime = std::chrono::hours(24 * 365);

// The OAuth error of a refusal; either key may be absent.
struct OAuthError {
  std::string error;
  std::string errorDescription;

  static constexpr auto fields() {
    return std::tuple{json::field("error", &OAuthError::error),
                      json::field("error_description", &OAuthError::errorDescription)};
  }
};

// "<call> error %q: %s" with the OAuth error and its description, or
// "<call> error %q" without description or with a blank one.
std::string oauthErrorText(std::string_view call, std::string_view error, std::string_view description);

// How long a reply's Retry-After asks to wait, given in seconds or as an
// HTTP date in any of its three forms, at most kLongestLifetime; nothing
// when the reply has none, one that cannot be read, or a time that has
// passed.
std::optional<std::chrono::seconds> retryAfterOf(const http::Reply& reply);

// The token endpoint's reply as a TokenResponse. Throws
// ServerUnreachableError "token endpoint returned HTTP %d" for a 5xx reply
// without OAuth error and "decode token response: …" for one that is no
// JSON; a 429 is returned whatever its body.
TokenResponse readTokenReply(const http::Reply& reply);

// The sign-in a reply without error gives, lasting expires_in (see
// kAssumedLifetime); its refresh token and scope, when the reply has none,
// are those of the sign-in it renews. Throws "token response has no access
// token", "the sign-in server sent an access token that cannot be used: it
// holds a line break or another control character" for one that no request
// could carry, and "the sign-in server sent a sign-in that cannot be
// kept: it is larger than 128.0 KiB, the most vornctl stores" for one past
// kMaxSignInBytes.
Token tokenFrom(const TokenResponse& reply, const Token& renewed = {});

}  // namespace vorn::auth
