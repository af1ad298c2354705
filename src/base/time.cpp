/*
 * Reads RFC 3339 text into a system clock time point and writes time points in the local time
 * zone. Parsing folds the text's offset into the point and does not keep it, so formatRFC3339
 * shows the local offset instead. Both formatters take their calendar fields from localTime, whose
 * rounding down matches the way formatRFC3339 computes the fraction.
 */
#include "base/time.h"

#include <ctime>

#include <fmt/format.h>

namespace vorn::timefmt {

namespace {

// Leaves a partial value in out on failure, so callers use out only after true.
bool digits(std::string_view text, size_t at, size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

std::tm localTime(TimePoint time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  // For half a second before the epoch, a conversion that rounds toward zero gives 0, which is
  // later than time, so the second becomes -1.
  if (std::chrono::system_clock::from_time_t(seconds) > time) --seconds;  // round toward the past
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

}  // namespace

std::optional<TimePoint> parseRFC3339(std::string_view text) {
  int year, month, day, hour, minute, second;
  // The size test precedes the direct indexing: 20 characters cover the 19 of date and time plus
  // at least one for the offset.
  if (!digits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(text, 5, 2, month) ||
      text[7] != '-' || !digits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
      !digits(text, 11, 2, hour) || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
      !digits(text, 17, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  size_t at = 19;
  std::chrono::nanoseconds fraction{0};
  if (text[at] == '.') {
    size_t start = ++at;
    long long nanos = 0;
    int scale = 9;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Digits past the ninth are consumed but dropped. With fewer, the loop below fills up with
      // zeros: ".25" leaves nanos 25 and scale 7, giving 250000000.
      if (scale > 0) {
        nanos = nanos * 10 + (text[at] - '0');
        --scale;
      }
      ++at;
    }
    if (at == start) return std::nullopt;
    while (scale-- > 0) nanos *= 10;
    fraction = std::chrono::nanoseconds(nanos);
  }
  int offsetSeconds = 0;
  if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
    ++at;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    int offHour, offMinute;
    if (!digits(text, at + 1, 2, offHour) || at + 3 >= text.size() || text[at + 3] != ':' ||
        !digits(text, at + 4, 2, offMinute) || offHour > 23 || offMinute > 59) {
      return std::nullopt;
    }
    offsetSeconds = (offHour * 3600 + offMinute * 60) * (text[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  std::time_t seconds = timegm(&utc);
  // timegm normalizes the fields in place, turning 31 February 2023 into 3 March, so a changed day
  // reveals a date that does not exist.
  if (utc.tm_mday != day) return std::nullopt;  // 31 February and the like
  auto point = std::chrono::system_clock::from_time_t(seconds - offsetSeconds);
  return point + std::chrono::duration_cast<std::chrono::system_clock::duration>(fraction);
}

std::string formatLocal(TimePoint time, const char* layout) {
  std::tm local = localTime(time);
  char buffer[128];
  // strftime returns 0 when the result does not fit the buffer, which gives an empty string.
  size_t n = std::strftime(buffer, sizeof buffer, layout, &local);
  return std::string(buffer, n);
}

std::string formatRFC3339(TimePoint time) {
  std::tm local = localTime(time);
  auto sinceEpoch = time.time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() % 1000000000;
  // The remainder of a negative count is negative: -500000000 becomes 500000000, counted from the
  // second that localTime rounded down to.
  if (nanos < 0) nanos += 1000000000;
  std::string out = formatLocal(time, "%Y-%m-%dT%H:%M:%S");
  if (nanos != 0) {
    std::string frac = fmt::format("{:09d}", nanos);
    while (frac.back() == '0') frac.pop_back();
    out += "." + frac;
  }
  long offset = local.tm_gmtoff;
  if (offset == 0) return out + "Z";
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  return out + fmt::format("{}{:02d}:{:02d}", sign, offset / 3600, offset / 60 % 60);
}

}  // namespace vorn::timefmt
