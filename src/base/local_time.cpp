/*
 * Turns an instant into local text by calendar arithmetic on a shifted second count, and a system
 * clock time through the C library.
 */
#include "base/local_time.h"

#include <ctime>

#include <fmt/format.h>

namespace vorn {

std::string formatLocal(const rfc3339::Instant& instant, TimeOfDay shown) {
  using namespace std::chrono;
  seconds local{instant.unixSeconds + rfc3339::localOffsetSeconds(instant.unixSeconds)};
  // Floor keeps times before 1970 right: a local count of -1 is day -1 with 86399 s left,
  // 1969-12-31 23:59:59.
  auto day = floor<days>(local);
  year_month_day date{sys_days(day)};
  hh_mm_ss clock{local - day};
  std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", static_cast<int>(date.year()),
                                 static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                 clock.hours().count(), clock.minutes().count());
  if (shown == TimeOfDay::seconds) text += fmt::format(":{:02}", clock.seconds().count());
  return text;
}

std::string formatLocal(std::chrono::system_clock::time_point time, const char* layout) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  // A conversion that cuts toward zero makes -0.5 s into 0, later than the time given; this brings
  // it to -1.
  if (std::chrono::system_clock::from_time_t(seconds) > time) --seconds;  // whole seconds toward the past
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[128];
  size_t n = std::strftime(buffer, sizeof buffer, layout, &local);
  return std::string(buffer, n);
}

}  // namespace vorn
