#include "auth/replies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/metric_format.h"
#include "base/text.h"

namespace vorn::json {

namespace {

// Whole seconds from a number as a server wrote it; nothing for NaN.
std::optional<int64_t> secondsOf(double value) {
  if (std::isnan(value)) return std::nullopt;
  const auto longest = static_cast<double>(auth::kLongestLifetime.count());
  if (value >= longest) return auth::kLongestLifetime.count();
  if (value <= 0) return 0;
  return static_cast<int64_t>(std::ceil(value));
}

}  // namespace

void Codec<auth::WholeSeconds>::decode(Document& value, auth::WholeSeconds& out) {
  if (value.is_null()) return;
  std::optional<double> number;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    number = text::parseNumber(value.get_ref<const std::string&>());
  }
  std::optional<int64_t> count = number ? secondsOf(*number) : std::nullopt;
  if (!count) wrongType("seconds", value);
  out.count = *count;
}

}  // namespace vorn::json

namespace vorn::auth {

namespace {

std::chrono::seconds lifetimeOf(const std::optional<WholeSeconds>& expiresIn) {
  if (!expiresIn || expiresIn->count <= 0) return kAssumedLifetime;
  return expiresIn->bounded();
}

// Retry-After as an HTTP date in any of its three forms: the time from now
// to it.
std::optional<std::chrono::seconds> untilHttpDate(const std::string& value) {
  static constexpr const char* forms[] = {
      "%a, %d %b %Y %H:%M:%S GMT",  // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
      // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT. The C library reads 00 to 68
      // as 2000 to 2068, as RFC 9110 asks of any year less than 50 ahead.
      "%A, %d-%b-%y %H:%M:%S GMT",
      "%a %b %e %H:%M:%S %Y",  // asctime: Sun Nov  6 08:49:37 1994
  };
  for (const char* form : forms) {
    std::tm date{};
    const char* end = ::strptime(value.c_str(), form, &date);
    if (end == nullptr || *end != '\0') continue;
    // In seconds: a date past 2262 does not fit the clock's nanoseconds.
    auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return std::chrono::seconds(::timegm(&date)) - now;
  }
  return std::nullopt;
}

}  // namespace

std::chrono::seconds WholeSeconds::bounded() const {
  return std::clamp(std::chrono::seconds(count), std::chrono::seconds(0), kLongestLifetime);
}

std::string oauthErrorText(std::string_view call, std::string_view error, std::string_view description) {
  std::string text = fmt::format("{} error {}", call, text::quoted(error));
  // A blank description says no more than none.
  if (!text::trimSpace(description).empty()) text += ": " + text::visible(description);
  return text;
}

std::optional<std::chrono::seconds> retryAfterOf(const http::Reply& reply) {
  std::string value = reply.header("Retry-After");
  if (value.empty()) return std::nullopt;
  std::optional<std::chrono::seconds> wait;
  if (std::all_of(value.begin(), value.end(), text::isAsciiDigit)) {
    int64_t count = 0;
    auto [next, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    wait = error == std::errc() ? std::chrono::seconds(count) : kLongestLifetime;
  } else {
    wait = untilHttpDate(value);
  }
  if (!wait || *wait <= std::chrono::seconds(0)) return std::nullopt;
  return std::min(*wait, kLongestLifetime);
}

TokenResponse readTokenReply(const http::Reply& reply) {
  auto response = json::decodeLenient<TokenResponse>(reply.body);
  response.status = reply.status;
  response.retryAfter = retryAfterOf(reply);
  if (response.rateLimited()) return response;
  if (reply.status >= 500 && response.error.empty()) {
    throw ServerUnreachableError(fmt::format("token endpoint returned HTTP {}", reply.status), response.retryAfter);
  }
  // Only a reply that came out empty may be no JSON at all.
  if (response.accessToken.empty() && response.error.empty()) {
    try {
      json::validate(reply.body);
    } catch (...) {
      throw ServerUnreachableError(wrapCurrent("decode token response"), ServerUnreachableError::Answer::error);
    }
  }
  return response;
}

Token tokenFrom(const TokenResponse& reply, const Token& renewed) {
  if (reply.accessToken.empty()) throw Error("token response has no access token");
  // Stored, it would fail every request until it expired.
  if (!http::fitsHeaderValue(reply.accessToken)) {
    throw Error(
        "the sign-in server sent an access token that cannot be used: it holds a line break or another control "
        "character");
  }
  Token token{reply.accessToken, reply.refreshToken.empty() ? renewed.refreshToken : reply.refreshToken,
              std::chrono::system_clock::now() + lifetimeOf(reply.expiresIn), reply.tokenType,
              reply.scope.empty() ? renewed.scope : reply.scope};
  // More than the room a renewal reserves could not be kept.
  if (storedSize(token) > kMaxSignInBytes) {
    throw Error(fmt::format("the sign-in server sent a sign-in that cannot be kept: it is larger than {}, the most "
                            "vornctl stores",
                            metrics::humanBytes(static_cast<double>(kMaxSignInBytes))));
  }
  return token;
}

}  // namespace vorn::auth
