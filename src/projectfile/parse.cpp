/*
 * Turns project file text into a checked VornConfig: a bounded read, decoding, defaults, then the
 * rules, where the first one broken throws. The steps work on one config and their order matters:
 * defaults and worker settings are filled in before the health check rules look at them, and the
 * app name is checked before the jobs build deployment names from it. Unknown keys do not stop a
 * parse but end up as warnings in the config.
 */
#include "projectfile/parse.h"

#include <algorithm>
#include <cerrno>
#include <istream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/files.h"
#include "base/pattern.h"
#include "base/text.h"
#include "projectfile/section_checks.h"
#include "projectfile/toml_decoder.h"

namespace vorn::projectfile {

namespace {


// A project file is a few kilobytes; the bound keeps what a parse holds at
// a small multiple of it, whatever the text.
constexpr size_t kMaxFileBytes = size_t{1} << 20;

// The size of a stream that could be sought to its end (a regular file), for
// the message only; "" when it cannot tell.
std::string knownSize(std::istream& in) {
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  // A stream that cannot seek makes tellg return -1, which is under the limit, so the message then
  // leaves the size out.
  if (end <= static_cast<std::streamoff>(kMaxFileBytes)) return "";
  return fmt::format("{} bytes, ", end);
}

// The whole text, read no further than one byte past the limit.
std::string readBounded(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  // Cleared so that a failed read does not report the cause of an earlier call.
  errno = 0;
  // Sixteen full buffers make 1048576 bytes, and the loop then asks for one byte more: if it
  // arrives the text is over the limit, if not a file of exactly 1 MiB passes.
  while (text.size() <= kMaxFileBytes) {
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, kMaxFileBytes + 1 - text.size())));
    // A short last read sets the fail bit, so its bytes are appended before the stream is tested.
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (!in) break;
  }
  if (in.bad()) {
    throw Error(fmt::format("read vorn.toml: {}", errno != 0 ? files::systemError(errno) : "read failed"));
  }
  if (text.size() > kMaxFileBytes) {
    throw Error(fmt::format("read vorn.toml: the file is {}over the limit of {} bytes (1 MiB) — a project file is a "
                            "few kilobytes; check that this is the right file",
                            knownSize(in), kMaxFileBytes));
  }
  return text;
}

VornConfig decode(const std::string& text) {
  DecodedFile decoded = withStep("parse vorn.toml", [&] { return decodeToml(text); });
  decoded.config.warnings = unknownKeyWarnings(decoded.unknownKeys);
  return std::move(decoded.config);
}

void checkAppName(const std::string& name) {
  if (name.empty()) throw Error("vorn.toml: [app] name is required");
  static const Pattern appName("^[a-z0-9][a-z0-9-]*[a-z0-9]$|^[a-z0-9]$");
  if (!appName.matches(name)) {
    throw Error("vorn.toml: [app] name must be lowercase alphanumeric with hyphens (no leading/trailing hyphens)");
  }
}

void applyDefaults(DeployConfig& deploy) {
  if (deploy.cpu <= 0) deploy.cpu = 1;
  if (deploy.memoryMB <= 0) deploy.memoryMB = 512;
  if (deploy.port <= 0) deploy.port = 8080;
  if (deploy.minReplicas <= 0) deploy.minReplicas = 1;
  if (deploy.maxReplicas <= 0) deploy.maxReplicas = 1;
  // With min_replicas 3 and max_replicas 0, the maximum first becomes 1 and is then raised to 3.
  if (deploy.maxReplicas < deploy.minReplicas) deploy.maxReplicas = deploy.minReplicas;
}

// A worker has no address and no health check; refuses settings that would
// need either.
void makeWorker(VornConfig& config) {
  DeployConfig& deploy = config.deploy;
  if (deploy.scaleToZero) {
    throw Error("vorn.toml: [deploy] a worker cannot scale_to_zero: nothing would ever start it again");
  }
  if (!config.app.customDomains.empty()) {
    throw Error("vorn.toml: [app] a worker has no address, so custom_domains does not apply");
  }
  // Tested before the type is set below, so a worker that spells out "none" is refused too.
  if (!deploy.healthCheckType.empty() || deploy.healthCheckPort != 0) {
    throw Error("vorn.toml: [deploy] a worker has no health check: remove health_check_type and health_check_port");
  }
  deploy.healthCheckType = "none";
  deploy.isPrivate = true;
  // Replaces whatever path was given and satisfies the check for an empty path in
  // validateHealthCheck.
  deploy.healthPath = "/";
}

void validateHealthCheck(const DeployConfig& deploy) {
  if (deploy.healthPath.empty()) throw Error("vorn.toml: [deploy] health_path is required");
  const std::string& type = deploy.healthCheckType;
  // Comes before the general type check to give the more helpful message; a worker's "none" passes
  // both.
  if (type == "none" && !deploy.worker) {
    throw Error("vorn.toml: [deploy] health_check_type \"none\" is for workers: set worker = true instead");
  }
  if (type != "" && type != "http" && type != "tcp" && type != "none") {
    throw Error(
        fmt::format("vorn.toml: [deploy] health_check_type must be \"http\" or \"tcp\" (got {})", text::quoted(type)));
  }
  if (deploy.healthCheckPort < 0) {
    throw Error(fmt::format("vorn.toml: [deploy] health_check_port must be >= 0 (got {})", deploy.healthCheckPort));
  }
}

}  // namespace

VornConfig parse(std::istream& in) {
  VornConfig config = decode(readBounded(in));
  checkAppName(config.app.name);
  applyDefaults(config.deploy);
  if (config.deploy.worker) makeWorker(config);
  validateHealthCheck(config.deploy);
  validateJobs(config.app.name, config.jobs);
  validateNetwork(config.network);
  validateVolumes(config.volumes);
  return config;
}

}  // namespace vorn::projectfile
