#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "projectfile/vorn_config.h"

// Previews: the project file's app deployed a second time as
// <app>-<preview>, for as long as a pull request is open.
namespace vorn::cmd {

// The label that marks a preview's deployment, always "true".
inline constexpr std::string_view kPreviewLabel = "vorn-preview";
// The preview's stop time in Unix seconds, with --ttl only.
inline constexpr std::string_view kExpiresAtLabel = "vorn-expires-at";

// "<app>-<preview>". Throws "--preview %q is invalid: …" for a preview name
// that is not 1 to 32 lower-case letters, digits and inner hyphens, and
// "--preview %q makes the app name too long: …" when the joined name is no
// valid app name.
std::string previewAppName(std::string_view app, std::string_view preview);

// now plus the --ttl text: a Go-style duration (90m, 72h, 1h30m) or a whole
// number of days (7d), between 10 minutes and 90 days. Throws "--ttl %q is
// not a duration: …" or "--ttl must be between 10m and 90d"; a count too
// large to represent is beyond the bound, never wrapped.
std::chrono::system_clock::time_point previewExpiry(std::string_view ttl, std::chrono::system_clock::time_point now);

// Rewrites config in place into the preview's form: the preview app name,
// the preview label, scale to zero unless it is a worker, and without custom
// domains, volumes and jobs (the databases stay: the preview gets its own).
// Gives one note per part that was left out or changed, in a fixed order.
// Throws previewAppName's errors.
std::vector<std::string> applyPreview(projectfile::VornConfig& config, std::string_view preview);

}  // namespace vorn::cmd
