#pragma once

#include <functional>
#include <iosfwd>

#include "base/context.h"
#include "client/records.h"
#include "projectfile/vorn_config.h"
#include "session/deps.h"

namespace vorn::cmd {

// The clock and the sleep of the health wait, replaceable so that a wait of
// minutes can be followed in a test without waiting.
struct WaitPacing {
  std::function<Context::Clock::time_point()> now = [] { return Context::Clock::now(); };
  // False when the context ended before the time was up.
  std::function<bool(const Context&, Context::Clock::duration)> sleep =
      [](const Context& ctx, Context::Clock::duration duration) { return ctx.sleepFor(duration); };
};

// Polls the app's status once a second for up to 5 minutes, printing a dot
// about every 5 seconds and one per failed request, until the new
// deployment runs healthy (" ready!" and its URL), dies, or the platform
// reverts to the previous one. Throws for all but ready, with where to look
// next; an ended context ends the wait with the context's reason.
void waitHealthy(const Context& ctx, const session::Deps& deps, std::ostream& out, const client::Project& project,
                 const projectfile::VornConfig& config, const client::DeploymentCreated& created,
                 const WaitPacing& pacing = {});

}  // namespace vorn::cmd
