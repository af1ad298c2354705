#include "base/duration.h"

#include <fmt/format.h>

namespace vorn {

std::string formatDuration(std::chrono::seconds duration) {
  long long total = duration.count();
  std::string sign;
  unsigned long long magnitude = static_cast<unsigned long long>(total);
  if (total < 0) {
    sign = "-";
    magnitude = 0ULL - magnitude;
  }
  unsigned long long hours = magnitude / 3600, minutes = magnitude / 60 % 60, seconds = magnitude % 60;
  if (hours > 0) return fmt::format("{}{}h{}m{}s", sign, hours, minutes, seconds);
  if (minutes > 0) return fmt::format("{}{}m{}s", sign, minutes, seconds);
  return fmt::format("{}{}s", sign, seconds);
}

}  // namespace vorn
