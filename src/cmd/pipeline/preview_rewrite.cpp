/*
 * Turns a project config into that of a preview and reads the preview's name and lifetime from
 * their flag texts. applyPreview changes the config in place, so steps that take names from it,
 * such as database provisioning, must run after it to get the preview's name. previewAppName is
 * its first step and also gives other commands the same name for finding a preview again.
 * previewExpiry stands apart: it touches no config and computes from the time it is given.
 */
#include "cmd/pipeline/preview_rewrite.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "base/pattern.h"
#include "base/text.h"
#include "cmd/shared/name_checks.h"

namespace vorn::cmd {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds kMinTtl = 10min;
constexpr std::int64_t kMaxTtlDays = 90;
constexpr std::chrono::nanoseconds kMaxTtl = kMaxTtlDays * 24h;

// Either one character, or a first and a last one with up to 30 between them, which makes 32 at
// most. Hyphens fit only in the middle part.
const Pattern& previewNamePattern() {
  static const Pattern pattern("^[a-z0-9]([a-z0-9-]{0,30}[a-z0-9])?$");
  return pattern;
}


// "7d", "+7d" or "-7d": whole days. A count past the upper bound is kept
// just past it, so that it is refused by the bound and never overflows.
std::optional<std::chrono::nanoseconds> readDays(std::string_view number) {
  bool negative = false;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // Digits only after one optional sign, so "1.5d", "--7d" and a bare "d" give no value.
  if (number.empty() || !std::all_of(number.begin(), number.end(), text::isAsciiDigit)) return std::nullopt;
  std::int64_t days = 0;
  // The cap applies after each digit: "100d" goes 1, 10, then min(100, 91) = 91, and further
  // digits leave it at 91.
  for (char digit : number) days = std::min(days * 10 + (digit - '0'), kMaxTtlDays + 1);
  return (negative ? -days : days) * std::chrono::nanoseconds(24h);
}

std::optional<std::chrono::nanoseconds> readTtl(std::string_view ttl) {
  // The final "d" decides the reader, so a mixture such as "1h2d" goes to readDays and is refused
  // there for its "h".
  if (ttl.ends_with("d")) return readDays(ttl.substr(0, ttl.size() - 1));
  return parseDuration(ttl);
}

}  // namespace

std::string previewAppName(std::string_view app, std::string_view preview) {
  if (!previewNamePattern().matches(preview)) {
    throw Error(fmt::format(
        "--preview {} is invalid: lowercase letters, digits and hyphens, up to 32 characters (for example pr-12)",
        text::quoted(preview)));
  }
  // A preview name that fits the pattern can still fail here, because the app name uses up part of
  // the allowed length.
  std::string name = fmt::format("{}-{}", app, preview);
  try {
    validateAppName(name);
  } catch (...) {
    throw wrapCurrentAs(fmt::format("--preview {} makes the app name too long: {}", text::quoted(preview),
                                    errorText(std::current_exception())));
  }
  return name;
}

std::chrono::system_clock::time_point previewExpiry(std::string_view ttl, std::chrono::system_clock::time_point now) {
  auto duration = readTtl(ttl);
  // A sign is readable but a negative or zero length is not: "-7d" and "0d" end here, while "5m"
  // gets as far as the range check.
  if (!duration || *duration <= std::chrono::nanoseconds::zero()) {
    throw Error(fmt::format("--ttl {} is not a duration: use for example 90m, 72h or 7d", text::quoted(ttl)));
  }
  // Both bounds are allowed values: 90d passes, and a count capped at 91 days fails.
  if (*duration < kMinTtl || *duration > kMaxTtl) throw Error("--ttl must be between 10m and 90d");
  return now + std::chrono::duration_cast<std::chrono::system_clock::duration>(*duration);
}

std::vector<std::string> applyPreview(projectfile::VornConfig& config, std::string_view preview) {
  // Computed before the first change, so a refused preview name leaves config as it was.
  std::string name = previewAppName(config.app.name, preview);
  config.app.name = name;
  config.labels[std::string(kPreviewLabel)] = "true";

  std::vector<std::string> notes;
  if (!config.app.customDomains.empty()) {
    notes.push_back("custom domains are not used by a preview, it gets its own address");
    config.app.customDomains.clear();
    // The label goes with the list it belongs to; left behind, it would stay in the rewritten
    // config.
    config.labels.erase("vorn-custom-domains");
  }
  if (!config.volumes.empty()) {
    notes.push_back(
        "volumes are not attached to a preview: a volume belongs to one deployment, and the real app keeps it");
    config.volumes.clear();
  }
  if (!config.jobs.empty()) {
    notes.push_back(
        "scheduled jobs are not run by a preview: they would act on a schedule for as long as the pull request is "
        "open");
    config.jobs.clear();
  }
  // The entries stay in config, unlike the parts above; this adds just the note.
  if (!config.databases.empty()) {
    notes.push_back(fmt::format(
        "the preview gets its own, empty database(s); delete them with: vornctl preview delete {}",
        text::visible(preview)));
  }
  // A worker keeps the setting it came with.
  if (!config.deploy.worker) config.deploy.scaleToZero = true;
  return notes;
}

}  // namespace vorn::cmd
