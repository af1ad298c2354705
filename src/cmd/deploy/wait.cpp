/*
 * Follows a new deployment by polling until there is a verdict, the time is up or the context
 * ends. Each round sleeps, asks for the status, then tests for a dead app, a finished rollout and
 * a reverted one, in that order; other answers mean another round. Progress dots share one output
 * line, so each way out ends that line first.
 */
#include "cmd/deploy/wait.h"

#include <chrono>
#include <optional>
#include <ostream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/duration.h"
#include "base/error.h"
#include "client/client.h"

namespace vorn::cmd {

namespace {

constexpr std::chrono::seconds kWaitLimit = std::chrono::minutes(5);
constexpr std::chrono::seconds kPollInterval{1};

// Builds the error and leaves throwing to the caller. A worker gets its own text, as the port and
// health path advice applies only to an app that answers requests.
Error timedOut(const projectfile::VornConfig& config, const std::string& projectName) {
  const std::string& app = config.app.name;
  std::string limit = formatDuration(kWaitLimit);
  if (config.deploy.worker) {
    return Error(fmt::format("timed out after {} waiting for the worker to start. Look at its output with: vornctl "
                             "logs {} --project {}",
                             limit, text::visible(app), text::visible(projectName)));
  }
  return Error(fmt::format("timed out after {} waiting for deployment to become healthy. Usually the app listens on "
                           "another port than {} ([deploy] port) or does not answer {} with a 2xx ([deploy] "
                           "health_path). Look at the app's output with: vornctl logs {} --project {}",
                           limit, config.deploy.port, text::visible(config.deploy.healthPath), text::visible(app),
                           text::visible(projectName)));
}

}  // namespace

void waitHealthy(const Context& ctx, const session::Deps& deps, std::ostream& out, const client::Project& project,
                 const projectfile::VornConfig& config, const client::DeploymentCreated& created,
                 const WaitPacing& pacing) {
  const std::string& app = config.app.name;
  // For use once the context has ended: it closes the line of dots, then hands back the context's
  // reason as the error to throw.
  auto stopped = [&] {
    out << "\n";
    return contextError(ctx);
  };
  // The deadline and the loop test must read the same clock. A replaced sleep has to go with a
  // clock that moves on, or the time limit is never reached.
  const auto deadline = pacing.now() + kWaitLimit;
  for (int poll = 0; pacing.now() < deadline; ++poll) {
    // The limit is tested before the sleep, not after it: a round entered at 299.5 seconds still
    // polls at about 300.5.
    if (!pacing.sleep(ctx, kPollInterval)) throw stopped();
    std::optional<client::DeploymentStatus> status;
    try {
      status = deps.client->getDeploymentStatus(ctx, project.id, app);
    } catch (const std::exception&) {
      // A failed poll is no verdict; the next one may answer. A stop is.
      if (ctx.done()) throw stopped();
      out << "." << std::flush;
      // The poll counter still goes up here, so failed requests count towards the rhythm of the
      // regular dots.
      continue;
    }
    // Tested before the rollout outcome, so a dead app is a failure whatever the rollout says.
    if (status->nomadStatus == "dead") {
      out << "\n";
      throw Error(fmt::format(
          "deployment failed: app crashed on startup; check logs with: vornctl logs {} --project {}",
          text::visible(app), text::visible(project.name)));
    }
    // Judged against the id of the deployment just created. An outcome other than "ready" or
    // "reverted" keeps the loop going.
    std::string outcome = status->rolloutOutcome(created.id);
    if (outcome == "ready") {
      out << " ready!\n";
      if (!created.hostname.empty()) out << fmt::format("URL: https://{}\n", text::visible(created.hostname));
      // Shown before the requests that follow the wait.
      out.flush();
      return;
    }
    if (outcome == "reverted") {
      out << "\n";
      throw Error(fmt::format(
          "deployment failed: the new version never became healthy, so the platform went back to the previous one, "
          "which still serves. Look at the new version's output with: vornctl logs {0} --project {1}, and its "
          "history with: vornctl deployments events {0} --project {1}",
          text::visible(app), text::visible(project.name)));
    }
    // Counting from 0, polls 4, 9 and 14 print a dot, which is each fifth one. If poll 4 fails, it
    // has printed its own dot above and never gets here.
    if (poll % 5 == 4) out << "." << std::flush;
  }
  out << "\n";
  throw timedOut(config, project.name);
}

}  // namespace vorn::cmd
