/*
 * Converts alert rules between what the user types and what the platform stores. On the way in,
 * the metric decides how the threshold is checked and scaled, and a bad flag throws before a
 * request exists. On the way out, the same factor turns bytes back into megabytes, so a rule reads
 * as it was typed.
 */
#include "cmd/deployments/alert_rules.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cmd {

namespace {

// Used to multiply on the way in and to divide for display, so both must change together: 400
// megabytes are 419430400 bytes.
constexpr double kBytesPerMegabyte = 1048576;

// JSON has no infinity or NaN: such a threshold would travel as null.
void requireFinite(double threshold) {
  if (!std::isfinite(threshold)) throw Error(fmt::format("--threshold must be a finite number, not {}", threshold));
}

double cpuThreshold(const std::optional<double>& given) {
  // Has to come before the range test: comparisons with NaN are false, so NaN would pass it.
  if (given) requireFinite(*given);
  if (!given || *given <= 0 || *given > 100) throw Error("--threshold for cpu_percent must be between 1 and 100");
  return *given;
}

double memoryThreshold(const std::optional<double>& given) {
  if (given) requireFinite(*given);
  if (!given || *given <= 0) throw Error("--threshold for memory_bytes is the number of megabytes and must be above 0");
  double bytes = *given * kBytesPerMegabyte;
  // A finite input can still overflow in the multiplication: 1e308 megabytes become infinity.
  if (!std::isfinite(bytes)) {
    throw Error(fmt::format("--threshold for memory_bytes is too large: {} megabytes cannot be counted in bytes",
                            *given));
  }
  return bytes;
}

}  // namespace

client::DeploymentAlertRequest buildAlertRequest(const AlertFlags& flags) {
  client::DeploymentAlertRequest request{.metric = flags.metric};
  if (flags.metric == "cpu_percent") {
    request.threshold = cpuThreshold(flags.threshold);
  } else if (flags.metric == "memory_bytes") {
    request.threshold = memoryThreshold(flags.threshold);
  } else if (flags.metric == "unavailable") {
    // Tests whether the flag was given, not its value, so even an explicit 0 is refused.
    if (flags.threshold) throw Error("unavailable has no threshold: it fires when no instance is healthy");
    request.threshold = 0;
  } else {
    throw Error(fmt::format("unknown metric {}: use cpu_percent, memory_bytes or unavailable",
                            text::quoted(flags.metric)));
  }
  if (flags.forSeconds) {
    if (*flags.forSeconds < 0) throw Error("--for cannot be negative");
    // The range is checked on the 64-bit value, before the cast narrows it: 2147483647 passes,
    // 2147483648 is refused.
    if (*flags.forSeconds > std::numeric_limits<int32_t>::max()) {
      throw Error(fmt::format("--for cannot be more than {} seconds", std::numeric_limits<int32_t>::max()));
    }
    request.forSeconds = static_cast<int32_t>(*flags.forSeconds);
  }
  // The flag and the field have opposite senses: off given as true sends enabled as false. Without
  // the flag the field keeps the request's own default.
  if (flags.off) request.enabled = !*flags.off;
  return request;
}

// Rounds to whole units, so 80.6 is shown as "81 %". The unit comes from the metric, and metrics
// without a threshold get a dash.
std::string alertThreshold(const client::DeploymentAlert& alert) {
  if (alert.metric == "cpu_percent") return fmt::format("{:.0f} %", alert.threshold);
  if (alert.metric == "memory_bytes") return fmt::format("{:.0f} MB", alert.threshold / kBytesPerMegabyte);
  return "-";
}

std::string forDuration(int32_t seconds) {
  if (seconds <= 0) return "-";
  // Only whole minutes are shortened, and there is no form for hours: 3600 gives "60 min".
  if (seconds % 60 == 0) return fmt::format("{} min", seconds / 60);
  return fmt::format("{} s", seconds);
}

}  // namespace vorn::cmd
