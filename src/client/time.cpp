#include "client/time_json.h"

#include <fmt/format.h>

#include "base/error.h"

namespace vorn::client {

Time Time::fromTimePoint(std::chrono::system_clock::time_point point) { return Time(rfc3339::fromTimePoint(point)); }

std::optional<Time> Time::parse(std::string_view text) {
  auto instant = rfc3339::parse(text);
  if (!instant) return std::nullopt;
  return Time(*instant);
}

std::string Time::text() const {
  auto text = rfc3339::format(instant_);
  if (!text) throw Error("time outside the years 0 to 9999 cannot be written");
  return *text;
}

}  // namespace vorn::client

namespace vorn::json {

void Codec<client::Time>::decode(Document& value, client::Time& out) {
  if (value.is_null()) return;
  if (!value.is_string()) wrongType("an RFC 3339 time", value);
  auto time = client::Time::parse(value.get_ref<const std::string&>());
  if (!time) throw DecodeFailure{"", fmt::format("{} is not an RFC 3339 time", value.dump())};
  out = *time;
}

Output Codec<client::Time>::encode(const client::Time& value) { return value.text(); }

}  // namespace vorn::json
