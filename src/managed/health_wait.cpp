/*
 * Waits for a deployment to become healthy by polling its status through the API until it is
 * healthy, dead or out of time. The clock and the sleep come in through Timing, so the loop never
 * touches real time itself.
 */
#include "managed/health_wait.h"

#include <fmt/format.h>

#include "base/duration.h"
#include "base/error.h"

namespace vorn::managed {

Timing Timing::real() {
  return Timing{
      .now = [] { return Context::Clock::now(); },
      .sleep = [](const Context& ctx, Duration duration) { return ctx.sleepFor(duration); },
  };
}

void waitHealthy(const Context& ctx, API& api, std::string_view projectID, std::string_view deployment,
                 Duration interval, Duration timeout, const Timing& timing) {
  // The deadline is tested before each sleep, not after it. With an interval of 2 s, a time-out of
  // 240 s and instant replies, the last pass starts at 238 s and asks at 240 s.
  const auto deadline = timing.now() + timeout;
  while (timing.now() < deadline) {
    if (!timing.sleep(ctx, interval)) throw contextError(ctx);
    client::DeploymentStatus status;
    try {
      status = api.getDeploymentStatus(ctx, projectID, deployment);
    } catch (const std::exception&) {
      // A request that failed because the context ended must surface as the context's error, not
      // as a lost turn.
      if (ctx.done()) throw contextError(ctx);
      continue;  // the next pass asks again
    }
    if (status.nomadStatus == "dead") {
      throw Error(
          fmt::format("database {} failed to start; read its output with: vornctl logs {}", deployment, deployment));
    }
    if (status.nomadStatus == "running" && status.healthy) return;
  }
  throw Error(fmt::format("database {} did not become healthy within {}; read its output with: vornctl logs {}",
                          deployment, formatDuration(std::chrono::duration_cast<std::chrono::seconds>(timeout)),
                          deployment));
}

}  // namespace vorn::managed
