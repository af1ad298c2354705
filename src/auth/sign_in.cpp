/*
 * Signs a user in with the OAuth device grant and renews a sign-in with the refresh grant.
 * startDeviceFlow fetches the device code, pollToken asks the token endpoint until that code
 * yields a Token or fails, and refresh trades a refresh token for a new sign-in. Both token calls
 * go through postToken, which returns refusals and rate limits as ordinary replies, so its callers
 * must look at status and error before they take a token from one.
 */
#include "auth/sign_in.h"

#include <algorithm>

#include <fmt/format.h>

#include "auth/replies.h"
#include "base/duration.h"
#include "base/error.h"
#include "base/json_mapping.h"
#include "http/escape.h"
#include "http/http.h"

namespace vorn::auth {

namespace {

constexpr std::string_view kScope = "openid profile email offline_access urn:zitadel:iam:user:resourceowner";
constexpr std::string_view kDeviceGrant = "urn:ietf:params:oauth:grant-type:device_code";
constexpr std::chrono::seconds kDefaultInterval{5};
constexpr std::chrono::seconds kSlowDownStep{5};

using Form = std::map<std::string, std::string>;

http::Reply postForm(const Context& ctx, const SignInServer& server, const std::string& url, const Form& form) {
  http::Request request{"POST", url, {{"Content-Type", "application/x-www-form-urlencoded"}}, {},
                        http::encodeForm(form)};
  return http::send(ctx, std::move(request), {server.timeout});
}

// The code's expiry or the user's stop, which stays the cause.
Error signInEnded(const Context& ctx) {
  return Error("authentication timed out or cancelled", contextError(ctx).clone());
}

// The wait before the next poll: the interval, or longer when the server
// asked for more with Retry-After. A wait asked for past the code's expiry
// (the end of ctx) ends the sign-in at once: no poll after it could succeed.
std::chrono::seconds nextWait(const Context& ctx, std::chrono::seconds interval,
                              std::optional<std::chrono::seconds> retryAfter) {
  std::optional<Context::Clock::time_point> codeExpires = ctx.deadline();
  // With 40 seconds left on the code, a Retry-After of 60 throws and one of 30 passes; a context
  // without deadline refuses none.
  if (retryAfter && codeExpires && *retryAfter > *codeExpires - Context::Clock::now()) {
    throw Error(fmt::format("the sign-in server asked to wait {} before the next poll, longer than the code lives — "
                            "run 'vornctl login' again later",
                            formatDuration(*retryAfter)));
  }
  // Retry-After can only lengthen the wait: with an interval of 5, a 2 still gives 5 and a 12
  // gives 12.
  return std::max(interval, retryAfter.value_or(interval));
}

// The sign-in a renewal's reply without error gives. When it is refused
// after the server rotated the refresh token, what can still be kept goes
// with the refusal.
Token renewedFrom(const TokenResponse& reply, const Token& current) {
  try {
    return tokenFrom(reply, current);
  } catch (const Error& refusal) {
    // Without a new refresh token the current one is not taken as spent, so the plain refusal goes
    // on and the stored sign-in can stay.
    if (reply.refreshToken.empty() || reply.refreshToken == current.refreshToken) throw;
    // The empty expiry is the clock's epoch, long past, which keeps the old access token from
    // being taken as current.
    Token successor{current.accessToken, reply.refreshToken, {}, current.tokenType, current.scope};
    bool keepable = http::fitsHeaderValue(reply.refreshToken) && storedSize(successor) <= kMaxSignInBytes;
    throw SpentRefreshTokenError(refusal, keepable ? std::optional(std::move(successor)) : std::nullopt);
  }
}

}  // namespace

std::function<bool(const Context&, std::chrono::seconds)> waitBetweenPolls =
    [](const Context& ctx, std::chrono::seconds wait) { return ctx.sleepFor(wait); };

std::chrono::seconds DeviceAuthResponse::codeLifetime() const {
  // Checked before bounded(), which would turn zero or less into 0 seconds, a code already expired
  // on arrival.
  if (!expiresIn || expiresIn->count <= 0) return kAssumedCodeLifetime;
  return expiresIn->bounded();
}

SignInServer SignInServer::forDomain(std::string_view authDomain, std::string_view clientID) {
  return {authDomain.empty() ? "" : "https://" + std::string(authDomain), std::string(clientID)};
}

DeviceAuthResponse startDeviceFlow(const Context& ctx, const SignInServer& server) {
  auto reply = withStep("device_authorization request", [&] {
    return postForm(ctx, server, server.deviceAuthorizationURL(),
                    {{"client_id", server.clientID}, {"scope", std::string(kScope)}});
  });
  if (reply.status != 200) {
    // A body that does not decode leaves error empty, and the refusal is then reported by its HTTP
    // status.
    auto refusal = json::decodeLenient<OAuthError>(reply.body);
    if (!refusal.error.empty()) {
      throw Error(oauthErrorText("device_authorization", refusal.error, refusal.errorDescription));
    }
    throw Error(fmt::format("device_authorization returned HTTP {}", reply.status));
  }
  // The lenient decode alone would leave a broken body's fields empty and blame a missing
  // device_code, so the JSON is validated first.
  withStep("decode device_authorization response", [&] { json::validate(reply.body); });
  auto response = json::decodeLenient<DeviceAuthResponse>(reply.body);
  if (response.deviceCode.empty()) {
    throw Error("empty device_code in response — check your auth_domain and client_id");
  }
  return response;
}

TokenResponse postToken(const Context& ctx, const SignInServer& server, const Form& form) {
  http::Reply reply;
  try {
    reply = postForm(ctx, server, server.tokenURL(), form);
  } catch (...) {
    throw ServerUnreachableError(wrapCurrent("token request"), ServerUnreachableError::Answer::none);
  }
  // Kept outside the try: readTokenReply throws ServerUnreachableError itself for a bad answer,
  // and the catch above would relabel it as no answer.
  return readTokenReply(reply);
}

Token pollToken(const Context& ctx, const SignInServer& server, const std::string& deviceCode,
                int64_t intervalSeconds, const std::function<void(const std::string& warning)>& warn) {
  // Bounded to a year from the start, so that adding kSlowDownStep later cannot overflow.
  std::chrono::seconds interval = intervalSeconds > 0 ? WholeSeconds{intervalSeconds}.bounded() : kDefaultInterval;
  const Form form = {
      {"client_id", server.clientID}, {"device_code", deviceCode}, {"grant_type", std::string(kDeviceGrant)}};
  // Holds for the next poll only and falls back to interval on each turn, whereas interval itself
  // grows and never shrinks.
  std::chrono::seconds wait = interval;
  bool warned = false;
  // Polling goes on; the user hears of it once, not at every poll.
  auto unanswered = [&](const std::string& why, ServerUnreachableError::Answer answer,
                        std::optional<std::chrono::seconds> retryAfter) {
    // Comes before the warning: when the wait outlasts the code this throws, and the user is not
    // told that polling goes on.
    wait = nextWait(ctx, interval, retryAfter);
    if (!warned) {
      warn(fmt::format("Warning: the sign-in server {} ({}); still trying until the code expires",
                       answer == ServerUnreachableError::Answer::none ? "cannot be reached" : "answered with an error",
                       why));
      warned = true;
    }
  };
  for (;;) {
    // Waiting comes first, so even the first poll is sent one interval after the call.
    if (!waitBetweenPolls(ctx, wait)) throw signInEnded(ctx);
    wait = interval;
    TokenResponse reply;
    try {
      reply = postToken(ctx, server, form);
    } catch (const ServerUnreachableError& e) {
      // Also how a poll ends that the code's expiry or the user cut short.
      if (ctx.done()) throw signInEnded(ctx);
      unanswered(e.message(), e.answer(), e.retryAfter());
      continue;
    }
    if (reply.rateLimited() || reply.error == "slow_down") {
      // Two slow-downs take an interval of 5 to 10 and then 15. A Retry-After of 30 with the first
      // makes the next wait 30 but leaves the interval at 10.
      interval = std::min(interval + kSlowDownStep, kLongestLifetime);
      wait = nextWait(ctx, interval, reply.retryAfter);
      continue;
    }
    // A 5xx without OAuth error came as ServerUnreachableError.
    if (reply.serverUnavailable()) {
      unanswered(oauthErrorText("token", reply.error, reply.errorDescription), ServerUnreachableError::Answer::error,
                 reply.retryAfter);
      continue;
    }
    // An empty error is not yet a success: tokenFrom still throws when the reply has no access
    // token.
    if (reply.error.empty()) return tokenFrom(reply);
    if (reply.error == "authorization_pending") continue;
    if (reply.error == "access_denied") throw Error("access denied");
    if (reply.error == "expired_token") throw Error("device code expired — run 'vornctl login' again");
    throw Error(oauthErrorText("token", reply.error, reply.errorDescription));
  }
}

Token refresh(const Context& ctx, const SignInServer& server, const Token& current) {
  if (!server.configured()) {
    throw Error(
        "this vornctl was built without AuthDomain and ClientID, so it cannot renew your login; "
        "install a release build, or build it with the CMake variables VORN_AUTH_DOMAIN and VORN_CLIENT_ID set");
  }
  // An empty one would only be refused.
  if (current.refreshToken.empty()) throw Error("the sign-in cannot be renewed: it has no refresh token");
  Form form = {
      {"client_id", server.clientID}, {"grant_type", "refresh_token"}, {"refresh_token", current.refreshToken}};
  // Without one the server keeps the scope it granted; asking for more than
  // that would be refused.
  if (!current.scope.empty()) form["scope"] = current.scope;
  TokenResponse reply = postToken(ctx, server, form);
  // Must precede the check for an empty error, since a 429 may name none and would then be read as
  // a renewal.
  if (reply.rateLimited()) {
    throw RateLimitedError(reply.error.empty() ? "token endpoint returned HTTP 429"
                                               : oauthErrorText("refresh", reply.error, reply.errorDescription),
                           reply.retryAfter);
  }
  // A 5xx with an empty error cannot get here, because readTokenReply has already thrown for it.
  if (reply.error.empty()) return renewedFrom(reply, current);
  std::string refusal = oauthErrorText("refresh", reply.error, reply.errorDescription);
  if (reply.serverUnavailable()) throw ServerUnreachableError(std::move(refusal), reply.retryAfter);
  throw Error(std::move(refusal));
}

}  // namespace vorn::auth
