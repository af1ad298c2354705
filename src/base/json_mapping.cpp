/*
 * Holds the non-template half of the JSON codecs: the refusals of misfit values, the time codec
 * and the final step to text. Decoding refuses by throwing DecodeFailure with its first member
 * empty, encoding by throwing Error.
 */
#include "base/json_mapping.h"

#include <fmt/format.h>

#include "base/error.h"
#include "base/json.h"
#include "base/rfc3339.h"

namespace vorn::json {

namespace {

std::string describeValue(const Document& value) {
  switch (value.type()) {
    case Document::value_t::string: return "a string";
    case Document::value_t::boolean: return "a bool";
    case Document::value_t::array: return "an array";
    case Document::value_t::object: return "an object";
    case Document::value_t::null: return "null";
    // Left for the number kinds, so 1.5 reads "the number 1.5".
    default: return "the number " + value.dump();
  }
}

}  // namespace

void wrongType(std::string_view want, const Document& value) {
  throw DecodeFailure{"", fmt::format("expected {}, got {}", want, describeValue(value))};
}

void overflow(std::string_view want, const Document& value) {
  throw DecodeFailure{"", fmt::format("number {} overflows {}", value.dump(), want)};
}

void checkFinite(double value) {
  // The library would otherwise write NaN and infinities as null without an error.
  if (!std::isfinite(value)) throw Error(fmt::format("unsupported value: {}", value));
}

// The unnamed pointer is the record; it is taken only to fit the scalar slot of Shape.
void objectOrNull(Document& value, void*) {
  if (!value.is_null()) wrongType("an object", value);
}

void Codec<std::chrono::system_clock::time_point>::decode(Document& value, TimePoint& out) {
  if (value.is_null()) return;
  if (!value.is_string()) wrongType("an RFC 3339 time", value);
  auto instant = rfc3339::parse(value.get_ref<const std::string&>());
  if (!instant) throw DecodeFailure{"", fmt::format("{} is not an RFC 3339 time", value.dump())};
  out = rfc3339::toTimePoint(*instant);
}

Output Codec<std::chrono::system_clock::time_point>::encode(TimePoint value) {
  auto instant = rfc3339::fromTimePoint(value);
  // The offset is looked up for the instant being written, not for now; the zero time_point keeps
  // offset 0, so its text does not depend on the local zone.
  instant.offsetSeconds = value == TimePoint{} ? 0 : rfc3339::localOffsetSeconds(instant.unixSeconds);
  auto text = rfc3339::format(instant);
  if (!text) throw Error("time outside the years 0 to 9999 cannot be written");
  return *text;
}

std::string dump(const Output& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    throw Error(describe(e));
  }
}

}  // namespace vorn::json
