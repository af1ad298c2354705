#include "auth/replies.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"

namespace vorn::json {

namespace {

std::optional<int64_t> wholeValue(double value) {
  // Exactly the doubles that fit an int64: below 2^63 in size.
  constexpr double kLimit = 9223372036854775808.0;
  if (!std::isfinite(value) || std::trunc(value) != value || value >= kLimit || value < -kLimit) return std::nullopt;
  return static_cast<int64_t>(value);
}

// A number written as text, as some servers send it.
std::optional<int64_t> parseWhole(std::string_view text) {
  const char* end = text.data() + text.size();
  int64_t integer = 0;
  if (auto [next, error] = std::from_chars(text.data(), end, integer); error == std::errc() && next == end) {
    return integer;
  }
  double number = 0;
  if (auto [next, error] = std::from_chars(text.data(), end, number); error == std::errc() && next == end) {
    return wholeValue(number);
  }
  return std::nullopt;
}

}  // namespace

void Codec<auth::WholeSeconds>::decode(Document& value, auth::WholeSeconds& out) {
  if (value.is_null()) return;
  std::optional<int64_t> count;
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      count = value.get<int64_t>();
    }
  } else if (value.is_number_integer()) {
    count = value.get<int64_t>();
  } else if (value.is_number_float()) {
    count = wholeValue(value.get<double>());
  } else if (value.is_string()) {
    count = parseWhole(value.get_ref<const std::string&>());
  }
  if (!count) wrongType("whole seconds", value);
  out.count = *count;
}

}  // namespace vorn::json

namespace vorn::auth {

namespace {

std::chrono::seconds lifetimeOf(const std::optional<WholeSeconds>& expiresIn) {
  if (!expiresIn || expiresIn->count <= 0) return kAssumedLifetime;
  return expiresIn->bounded();
}

}  // namespace

std::chrono::seconds WholeSeconds::bounded() const {
  return std::clamp(std::chrono::seconds(count), std::chrono::seconds(0), kLongestLifetime);
}

std::string oauthErrorText(std::string_view call, std::string_view error, std::string_view description) {
  return fmt::format("{} error {}: {}", call, text::quoted(error), text::visible(description));
}

TokenResponse readTokenReply(const http::Reply& reply) {
  auto response = json::decodeLenient<TokenResponse>(reply.body);
  response.status = reply.status;
  if (reply.status >= 500 && response.error.empty()) {
    throw ServerUnreachableError(fmt::format("token endpoint returned HTTP {}", reply.status));
  }
  // Only a reply that came out empty may be no JSON at all.
  if (response.accessToken.empty() && response.error.empty()) {
    try {
      json::validate(reply.body);
    } catch (...) {
      throw ServerUnreachableError(wrapCurrent("decode token response"));
    }
  }
  return response;
}

Token tokenFrom(const TokenResponse& reply, const Token& renewed) {
  if (reply.accessToken.empty()) throw Error("token response has no access token");
  return {reply.accessToken, reply.refreshToken.empty() ? renewed.refreshToken : reply.refreshToken,
          std::chrono::system_clock::now() + lifetimeOf(reply.expiresIn), reply.tokenType,
          reply.scope.empty() ? renewed.scope : reply.scope};
}

}  // namespace vorn::auth
