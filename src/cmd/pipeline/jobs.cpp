/*
 * Keeps an app's scheduled jobs on the platform equal to those its config declares. There is no
 * separate record of jobs: jobRequest writes labels onto ordinary deployments, and jobsOf and
 * scheduledJobs find the jobs again by reading those labels. deployJobs first sends the declared
 * jobs, then lists the project and deletes the app's jobs whose deployment name is not declared.
 * With no job declared it looks before doing anything, and a failed look becomes a warning instead
 * of an error.
 */
#include "cmd/pipeline/jobs.h"

#include <algorithm>
#include <ostream>
#include <set>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/text.h"
#include "client/client.h"
#include "client/deployment_labels.h"
#include "client/errors.h"
#include "session/newest_deployments.h"

namespace vorn::cmd {

namespace {

// The schedule label alone decides; jobRequest sets it on each job it builds.
bool isJob(const client::Deployment& deployment) { return !client::labelOf(deployment, kJobScheduleLabel).empty(); }

// The newest deployment per app name is picked first and the filter applied after. The other way
// round, an old job deployment would count again although a newer deployment of that name is no
// job.
std::vector<client::Deployment> newestWhere(const std::vector<client::Deployment>& deployments,
                                            const std::function<bool(const client::Deployment&)>& keep) {
  auto newest = session::newestPerApp(deployments);
  std::erase_if(newest, [&](const client::Deployment& d) { return !keep(d); });
  return newest;
}

std::vector<client::Deployment> projectDeployments(const Context& ctx, const session::Deps& deps,
                                                  std::string_view projectID) {
  return withStep("list deployments", [&] { return deps.client->listDeployments(ctx, projectID); });
}

// What to do about the jobs a failed look left in place: a refusal comes
// back on the next deploy too, so it says what the sign-in lacks.
std::string jobsLeftAdvice(std::exception_ptr failure, const client::Project& project) {
  auto error = captureError(failure);
  const auto* refused = findError<client::HttpStatusError>(*error);
  // Only a 403 gets the long advice; after other failures a new deploy may well succeed, and its
  // look then finds the old jobs.
  if (refused == nullptr || refused->status() != 403) return "deploy again to remove them";
  std::string name = text::visible(project.name);
  return fmt::format("this sign-in may not list the deployments of project {} — with one that may, find them with: "
                     "vornctl jobs list --project {}, and remove each with: vornctl deployments delete <job> "
                     "--project {}",
                     text::quoted(project.name), name, name);
}

}  // namespace

client::CreateDeploymentRequest jobRequest(const projectfile::VornConfig& config, std::string_view image,
                                           const projectfile::JobConfig& job) {
  // A copy, so config keeps its own environment for the next job. The assignment below replaces a
  // VORN_COMMAND the app itself has set.
  client::TextMap env{config.env.begin(), config.env.end()};
  env["VORN_COMMAND"] = job.command;
  client::TextMap labels{{std::string(kJobForLabel), config.app.name},
                         {std::string(kJobNameLabel), job.name},
                         {std::string(kJobScheduleLabel), job.schedule}};
  if (!job.timezone.empty()) labels[std::string(kJobTimezoneLabel)] = job.timezone;
  if (!job.timeout.empty()) labels[std::string(kJobTimeoutLabel)] = job.timeout;
  // Zero for cpu or memoryMB means the job gives none: with 0 in the job and 512 in the app's
  // memoryMB, the request carries 512. The other settings are fixed for jobs: one replica, no
  // scaling to zero, no health check and internal scope, whatever the app uses.
  return client::CreateDeploymentRequest{
      .appName = job.appName(config.app.name),
      .image = std::string(image),
      .cpu = job.cpu != 0 ? job.cpu : config.deploy.cpu,
      .memoryMB = job.memoryMB != 0 ? job.memoryMB : config.deploy.memoryMB,
      .port = config.deploy.port,
      .env = std::move(env),
      .labels = std::move(labels),
      .healthPath = "/",
      .scaleToZero = false,
      .serviceScope = "internal",
      .healthCheckType = "none",
      .healthCheckPort = 0,
      .minReplicas = 1,
      .maxReplicas = 1,
      .verifyDomains = false,
      .staged = false,
  };
}

void deployJobs(const Context& ctx, const session::Deps& deps, std::ostream& out, std::ostream& err,
                const client::Project& project, const projectfile::VornConfig& config, std::string_view image) {
  const std::string& app = config.app.name;
  // When jobs are found here, the code goes on with an empty declared set, so the send loop does
  // nothing and the last loop removes each job of the app.
  if (config.jobs.empty()) {
    try {
      if (!hasJobsFor(ctx, deps, project.id, app)) return;
    } catch (...) {
      // A cancelled command must end here; otherwise the stop would be reported as a failed check
      // and the function would return normally.
      rethrowIfStopped(ctx);
      // The app is deployed; the jobs it no longer declares run on, and bill.
      err << fmt::format("Warning: could not check for scheduled jobs to remove: {}; {}\n",
                         errorText(std::current_exception()), jobsLeftAdvice(std::current_exception(), project));
      return;
    }
  }

  // Holds deployment names, not the jobs' own names, because the removal loop compares and deletes
  // by deployment name.
  std::set<std::string> declared;
  for (const auto& job : config.jobs) declared.insert(job.appName(app));

  // Sending comes before removing, so an error while sending leaves the undeclared jobs untouched.
  for (const auto& job : config.jobs) {
    withStep(fmt::format("job {}", text::quoted(job.name)),
             [&] { deps.client->createDeployment(ctx, project.id, jobRequest(config, image, job)); });
    out << fmt::format("Job {} scheduled: {}", text::visible(job.name), text::visible(job.schedule));
    if (!job.timezone.empty()) out << fmt::format(" ({})", text::visible(job.timezone));
    // Shown before the next job's request.
    out << "\n" << std::flush;
  }

  // Listed anew after the sends. The jobs just sent are in the declared set and are skipped.
  for (const auto& job : jobsOf(projectDeployments(ctx, deps, project.id), app)) {
    if (declared.count(job.appName) > 0) continue;
    std::string name = client::labelOf(job, kJobNameLabel);
    // The label's name is for messages; the request needs the deployment's app name.
    withStep(fmt::format("remove job {}", text::visible(name)), [&] { deps.client->deleteDeployment(ctx, project.id, job.appName); });
    out << fmt::format("Job {} is not in vorn.toml any more: removed.\n", text::visible(name)) << std::flush;
  }
}

bool hasJobsFor(const Context& ctx, const session::Deps& deps, std::string_view projectID, std::string_view app) {
  return !jobsOf(projectDeployments(ctx, deps, projectID), app).empty();
}

// The label must equal the app name exactly, so the jobs of "web-2" are not taken for jobs of
// "web". deployJobs relies on this when it deletes.
std::vector<client::Deployment> jobsOf(const std::vector<client::Deployment>& deployments, std::string_view app) {
  return newestWhere(deployments,
                     [app](const client::Deployment& d) { return isJob(d) && client::labelOf(d, kJobForLabel) == app; });
}

std::vector<client::Deployment> scheduledJobs(const std::vector<client::Deployment>& deployments) {
  return newestWhere(deployments, isJob);
}

}  // namespace vorn::cmd
