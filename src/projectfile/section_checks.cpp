/*
 * Checks the jobs, network and volumes sections of a decoded config and words the warnings for
 * keys nothing reads. The validators change nothing and throw at the first broken rule, with the
 * section and mostly the entry's index in the message, counted from zero. Names and mount paths
 * must be unique within their list, which a set filled during the loop keeps track of. The
 * warnings are plain text and never throw for an unknown key.
 */
#include "projectfile/section_checks.h"

#include <chrono>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "base/duration.h"
#include "base/error.h"
#include "base/pattern.h"
#include "base/text.h"

namespace vorn::projectfile {

namespace {

using namespace std::chrono_literals;


constexpr size_t maxDeploymentName = 63;
constexpr size_t maxNetworkRules = 100;

// Used only to word warnings: a misplaced key that is not in this set still gets a warning, but
// without the hint that it belongs under [deploy].
const std::set<std::string, std::less<>> deployKeys = {
    "cpu",
    "memory_mb",
    "port",
    "health_path",
    "scale_to_zero",
    "private",
    "health_check_type",
    "health_check_port",
    "min_replicas",
    "max_replicas",
    "worker",
};

// Counts the steps from blank to non-blank, so runs of blanks and blanks at either end add
// nothing: "0 3 * * *" gives 5.
size_t countFields(std::string_view s) {
  size_t count = 0;
  bool inField = false;
  for (char c : s) {
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (!space && !inField) ++count;
    inField = !space;
  }
  return count;
}

// Both bounds are included, so 1m and 24h pass.
bool isValidTimeout(const std::string& timeout) {
  auto duration = parseDuration(timeout);
  return duration && *duration >= 1min && *duration <= 24h;
}

void validateJob(const std::string& appName, const JobConfig& job, const std::string& prefix,
                 std::set<std::string>& seenNames) {
  if (job.name.empty()) throw Error(fmt::format("{} name is required", prefix));
  // One character, or a first and a last with up to 30 between them, which makes the 32 of the
  // message; a hyphen can stand only in between.
  static const Pattern jobName("^[a-z0-9]([a-z0-9-]{0,30}[a-z0-9])?$");
  if (!jobName.matches(job.name)) {
    throw Error(fmt::format("{} name {} must be lowercase letters, digits and hyphens, up to 32 characters", prefix,
                            text::quoted(job.name)));
  }
  // The insert fails when an earlier job has the name, so the later of the two is reported.
  if (!seenNames.insert(job.name).second) {
    throw Error(fmt::format("{} name {} is used twice", prefix, text::quoted(job.name)));
  }
  // The limit applies to the name built from app and job together, so a valid job name can still
  // be refused under a long app name.
  std::string deploymentName = job.appName(appName);
  if (deploymentName.size() > maxDeploymentName) {
    throw Error(fmt::format("{} name {} makes the deployment name {} longer than 63 characters", prefix,
                            text::quoted(job.name), text::quoted(deploymentName)));
  }
  // Only the number of fields is checked here, not what they contain.
  if (countFields(job.schedule) != 5) {
    throw Error(
        fmt::format("{} schedule {} must have five fields (minute hour day month weekday), for example \"0 3 * * *\"",
                    prefix, text::quoted(job.schedule)));
  }
  if (text::trimSpace(job.command).empty()) throw Error(fmt::format("{} command is required", prefix));
  // An empty timeout is allowed and skips the range check.
  if (!job.timeout.empty() && !isValidTimeout(job.timeout)) {
    throw Error(fmt::format("{} timeout {} must be a duration between 1m and 24h, such as 30m", prefix,
                            text::quoted(job.timeout)));
  }
  if (job.cpu < 0 || job.memoryMB < 0) throw Error(fmt::format("{} cpu and memory_mb cannot be negative", prefix));
}

// The path must not be empty, since its last part is read. For example, app.cpu and a top-level
// cpu are both pointed to [deploy], while a cpu under any other section gets the general line.
std::string unknownKeyWarning(const KeyPath& path) {
  std::string dotted = text::quoted(text::join(path, "."));
  const std::string& last = path.back();
  bool deployKey = deployKeys.count(last) > 0;
  if (path.size() == 2 && path.front() == "app" && deployKey) {
    return fmt::format("{} is ignored: {} belongs under [deploy], not [app]", dotted, last);
  }
  if (path.size() == 1 && deployKey) return fmt::format("{} is ignored: {} belongs under [deploy]", dotted, last);
  return fmt::format("{} is not a known vorn.toml key and is ignored", dotted);
}

}  // namespace

void validateJobs(const std::string& appName, const std::vector<JobConfig>& jobs) {
  std::set<std::string> seenNames;
  for (size_t i = 0; i < jobs.size(); ++i) {
    validateJob(appName, jobs[i], fmt::format("vorn.toml: [[jobs]][{}]", i), seenNames);
  }
}

void validateNetwork(const std::optional<NetworkConfig>& network) {
  // A missing section is valid; one that is present must name its mode.
  if (!network) return;
  const std::string& mode = network->mode;
  if (mode.empty()) throw Error("vorn.toml: [network] mode is required: allow, deny or off");
  if (mode != "allow" && mode != "deny" && mode != "off") {
    throw Error(fmt::format("vorn.toml: [network] mode must be allow, deny or off (got {})", text::quoted(mode)));
  }
  if (network->rules.size() > maxNetworkRules) {
    throw Error(fmt::format("vorn.toml: [network] has {} rules, at most {} are allowed", network->rules.size(),
                            maxNetworkRules));
  }
  // Rules are checked in every mode, "off" included, but only for being blank.
  for (size_t i = 0; i < network->rules.size(); ++i) {
    if (text::trimSpace(network->rules[i]).empty()) {
      throw Error(fmt::format("vorn.toml: [network] rules[{}] is empty", i));
    }
  }
}

void validateVolumes(const std::vector<VolumeConfig>& volumes) {
  std::set<std::string> mounts;
  for (size_t i = 0; i < volumes.size(); ++i) {
    const VolumeConfig& volume = volumes[i];
    if (volume.name.empty()) throw Error(fmt::format("vorn.toml: [[volumes]][{}] name is required", i));
    if (volume.mount.empty()) throw Error(fmt::format("vorn.toml: [[volumes]][{}] mount is required", i));
    // Reading the first character relies on the check for an empty mount above.
    if (volume.mount.front() != '/') {
      throw Error(fmt::format("vorn.toml: [[volumes]][{}] mount must be an absolute path (start with /)", i));
    }
    // Only mount paths have to differ, compared as written; two volumes may share a name here.
    if (!mounts.insert(volume.mount).second) {
      throw Error(fmt::format("vorn.toml: [[volumes]] duplicate mount path {}", text::quoted(volume.mount)));
    }
  }
}

std::vector<std::string> unknownKeyWarnings(const std::vector<KeyPath>& unknownKeys) {
  std::vector<std::string> warnings;
  warnings.reserve(unknownKeys.size());
  // Keeps the order of the keys given.
  for (const KeyPath& path : unknownKeys) warnings.push_back(unknownKeyWarning(path));
  return warnings;
}

}  // namespace vorn::projectfile
