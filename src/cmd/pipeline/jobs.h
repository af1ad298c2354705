#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "client/records.h"
#include "projectfile/vorn_config.h"
#include "session/deps.h"

// Scheduled jobs: the app's image run on a cron schedule, each as a
// deployment of its own that its labels mark.
namespace vorn::cmd {

inline constexpr std::string_view kJobForLabel = "vorn-job-for";
inline constexpr std::string_view kJobNameLabel = "vorn-job-name";
inline constexpr std::string_view kJobScheduleLabel = "vorn-job-schedule";
inline constexpr std::string_view kJobTimezoneLabel = "vorn-job-timezone";
inline constexpr std::string_view kJobTimeoutLabel = "vorn-job-timeout";

// The deployment request of one job of the app in config, running image:
// the app's size where the job gives none, the app's environment with
// VORN_COMMAND set to the job's command, the job labels and nothing else of
// the app's labels.
client::CreateDeploymentRequest jobRequest(const projectfile::VornConfig& config, std::string_view image,
                                           const projectfile::JobConfig& job);

// Sends every declared job of config's app with the image just deployed
// (one line on out each), then deletes the app's job deployments that config
// no longer declares. Does nothing when the app declares no job and has none
// on the platform; when it declares none and they cannot be listed, says so
// on err, since old jobs then go on running, and what the sign-in lacks when
// the listing was refused; a stop is no failed listing, and passes. Throws
// "job %q: …", "list deployments: …" or "remove job %s: …"; jobs sent
// before a failure stay sent.
void deployJobs(const Context& ctx, const session::Deps& deps, std::ostream& out, std::ostream& err,
                const client::Project& project, const projectfile::VornConfig& config, std::string_view image);

// True when the project has a job of the app. Throws "list deployments: …".
bool hasJobsFor(const Context& ctx, const session::Deps& deps, std::string_view projectID, std::string_view app);

// The jobs of the app among the newest deployments of each name.
std::vector<client::Deployment> jobsOf(const std::vector<client::Deployment>& deployments, std::string_view app);

// Every job among the newest deployments of each name.
std::vector<client::Deployment> scheduledJobs(const std::vector<client::Deployment>& deployments);

}  // namespace vorn::cmd
