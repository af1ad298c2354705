#include "base/metric_format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include <fmt/format.h>

namespace vorn::metrics {

namespace {

constexpr double kKiB = 1024.0;
constexpr double kMiB = kKiB * 1024.0;
constexpr double kGiB = kMiB * 1024.0;

// Level 0 to 7 of a value between the lowest and the highest. Near the ends
// of the double range the spread itself overflows, so the values are halved
// first; a level that is still no number (an infinite value) is the lowest.
int level(double value, double lowest, double highest) {
  if (!(highest > lowest)) return 0;
  double scale = std::isfinite(highest - lowest) ? 1.0 : 0.5;
  double x = ((value * scale - lowest * scale) / (highest * scale - lowest * scale)) * 7;
  if (x >= 7) return 7;
  if (x > 0) return static_cast<int>(x);
  return 0;
}

}  // namespace

std::string formatMetric(std::string_view unit, double value) {
  if (unit == "percent") return fmt::format("{:.1f} %", value);
  if (unit == "bytes") return humanBytes(value);
  if (unit == "bytes_per_second") return humanBytes(value) + "/s";
  return fmt::format("{:.2f}", value);
}

std::string humanBytes(double bytes) {
  if (bytes >= kGiB) return fmt::format("{:.1f} GiB", bytes / kGiB);
  if (bytes >= kMiB) return fmt::format("{:.1f} MiB", bytes / kMiB);
  if (bytes >= kKiB) return fmt::format("{:.1f} KiB", bytes / kKiB);
  return fmt::format("{:.0f} B", bytes);
}

double average(std::span<const double> values) {
  if (values.empty()) return 0;
  auto count = static_cast<double>(values.size());
  double sum = std::accumulate(values.begin(), values.end(), 0.0);
  if (std::isfinite(sum)) return sum / count;
  // The sum overflowed: add the shares instead. Their partial sums stay
  // within the largest value, up to a rounding at the very end of the range.
  double mean = 0;
  for (double v : values) mean += v / count;
  return std::clamp(mean, -DBL_MAX, DBL_MAX);
}

std::string sparkline(std::span<const double> values, int width) {
  if (values.empty() || width < 1) return "";
  std::vector<double> points;
  auto n = static_cast<uint64_t>(values.size());
  auto w = static_cast<uint64_t>(width);
  if (n > w) {
    points.reserve(w);
    for (uint64_t i = 0; i < w; ++i) {
      uint64_t begin = n * i / w;
      uint64_t end = n * (i + 1) / w;
      points.push_back(average(values.subspan(begin, end - begin)));
    }
  } else {
    points.assign(values.begin(), values.end());
  }
  auto [lowest, highest] = std::minmax_element(points.begin(), points.end());
  std::string line;
  line.reserve(points.size() * 3);
  for (double v : points) {
    // U+2581 to U+2588 in UTF-8.
    line += "\xE2\x96";
    line += static_cast<char>(0x81 + level(v, *lowest, *highest));
  }
  return line;
}

}  // namespace vorn::metrics
