/*
 * Turns RFC 3339 text into an Instant and back, and converts an Instant to and from the system
 * clock. Parsing checks fixed positions first, then walks the optional fraction and the offset,
 * and accepts only if that walk ends exactly at the end of the text. An Instant holds UTC seconds
 * plus the offset, so parse subtracts the offset and format adds it back before splitting out the
 * date. No state is shared between calls.
 */
#include "base/rfc3339.h"

#include <chrono>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"

namespace vorn::rfc3339 {

namespace {

using namespace std::chrono;

// Reads exactly n digits at pos; -1 when they are not all digits.
int digits(std::string_view text, size_t pos, size_t n) {
  // A text that is too short gives -1 as well, so parse can ask for every field before it has
  // checked any length.
  if (pos + n > text.size()) return -1;
  int value = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (!text::isAsciiDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool expect(std::string_view text, size_t pos, char c) { return pos < text.size() && text[pos] == c; }

}  // namespace

std::optional<Instant> parse(std::string_view text) {
  int year = digits(text, 0, 4);
  int month = digits(text, 5, 2);
  int day = digits(text, 8, 2);
  int hour = digits(text, 11, 2);
  int minute = digits(text, 14, 2);
  int second = digits(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
  if (!expect(text, 4, '-') || !expect(text, 7, '-') || !expect(text, 10, 'T') || !expect(text, 13, ':') ||
      !expect(text, 16, ':')) {
    return std::nullopt;
  }
  // A second of 60, as in a leap second, is refused too.
  if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  // Catches month 0 and days the month lacks, such as 30 February, which the digit checks let
  // through.
  if (!date.ok()) return std::nullopt;

  size_t pos = 19;
  int32_t nanos = 0;
  if (expect(text, pos, '.')) {
    size_t start = ++pos;
    // The first digit is worth 100000000 ns, so ".25" gives 200000000 + 50000000. After nine
    // digits scale is 0, and further digits are consumed but add nothing.
    int32_t scale = 100000000;
    while (pos < text.size() && text::isAsciiDigit(text[pos])) {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }

  int32_t offset = 0;
  if (expect(text, pos, 'Z')) {
    ++pos;
  } else if (expect(text, pos, '+') || expect(text, pos, '-')) {
    int offsetHours = digits(text, pos + 1, 2);
    int offsetMinutes = digits(text, pos + 4, 2);
    if (offsetHours < 0 || offsetMinutes < 0 || !expect(text, pos + 3, ':') || offsetHours > 23 ||
        offsetMinutes > 59) {
      return std::nullopt;
    }
    // "+02:00" gives (2 * 60 + 0) * 60 = 7200. The sign is still at pos, so it must be read before
    // pos moves on.
    offset = (offsetHours * 60 + offsetMinutes) * 60;
    if (text[pos] == '-') offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  // The fields are local to the offset: 12:00 at +02:00 is 10:00 UTC, hence the subtraction.
  int64_t localSeconds = sys_days(date).time_since_epoch().count() * 86400 + hour * 3600 + minute * 60 + second;
  return Instant{localSeconds - offset, nanos, offset};
}

std::optional<std::string> format(const Instant& instant) {
  int64_t local = instant.unixSeconds + instant.offsetSeconds;
  // Division rounds toward zero, so negative values are rounded down by hand: local -1 gives day
  // -1 and second 86399 of it, which keeps secondsOfDay within 0 to 86399.
  int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
  int64_t secondsOfDay = local - days * 86400;
  year_month_day date{sys_days(std::chrono::days(days))};
  int year = static_cast<int>(date.year());
  if (year < 0 || year > 9999) return std::nullopt;

  std::string text = fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", year, static_cast<unsigned>(date.month()),
                                 static_cast<unsigned>(date.day()), secondsOfDay / 3600, secondsOfDay / 60 % 60,
                                 secondsOfDay % 60);
  if (instant.nanos != 0) {
    // Padding to nine digits keeps leading zeros: 5000000 becomes "005000000", then "005".
    std::string fraction = fmt::format("{:09d}", instant.nanos);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  if (instant.offsetSeconds == 0) {
    text += "Z";
  } else {
    int32_t magnitude = instant.offsetSeconds < 0 ? -instant.offsetSeconds : instant.offsetSeconds;
    text += fmt::format("{}{:02d}:{:02d}", instant.offsetSeconds < 0 ? '-' : '+', magnitude / 3600, magnitude / 60 % 60);
  }
  return text;
}

std::chrono::system_clock::time_point toTimePoint(const Instant& instant) {
  using Point = system_clock::time_point;
  if (instant.unixSeconds == kZeroTimeUnixSeconds && instant.nanos == 0) return Point{};
  // With a nanosecond clock this is 9223372035; the one second taken off leaves room for adding
  // nanos without overflow.
  constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  if (instant.unixSeconds > kMaxSeconds) return Point::max();
  if (instant.unixSeconds < -kMaxSeconds) return Point::min();
  return Point(duration_cast<Point::duration>(seconds(instant.unixSeconds) + nanoseconds(instant.nanos)));
}

Instant fromTimePoint(std::chrono::system_clock::time_point point) {
  if (point == system_clock::time_point{}) return Instant{kZeroTimeUnixSeconds, 0, 0};
  auto since = duration_cast<nanoseconds>(point.time_since_epoch());
  // Rounding down keeps nanos from going negative: half a second before the epoch becomes second
  // -1 and 500000000 ns.
  auto whole = floor<seconds>(since);
  return Instant{whole.count(), static_cast<int32_t>((since - whole).count()), 0};
}

int32_t localOffsetSeconds(int64_t unixSeconds) {
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  // A moment that cannot be converted counts as UTC.
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace vorn::rfc3339
