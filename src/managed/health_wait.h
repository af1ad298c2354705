#pragma once

#include <functional>
#include <string_view>

#include "base/context.h"
#include "managed/api.h"

namespace vorn::managed {

using Duration = Context::Clock::duration;

// The clock and the sleep of a health wait, replaceable so that a test's wait
// passes in no time.
struct Timing {
  std::function<Context::Clock::time_point()> now;
  // Waits for the duration; false when the context ended first.
  std::function<bool(const Context& ctx, Duration duration)> sleep;

  // The steady clock and Context::sleepFor.
  static Timing real();
};

// Polls the deployment's status once per interval, the first time one
// interval after the start, until it runs healthy. Throws the context's
// error when it ends, "database %s failed to start; …" when the deployment
// is dead and "database %s did not become healthy within %s; …" once the
// time-out has passed. A failed status request only costs its turn.
void waitHealthy(const Context& ctx, API& api, std::string_view projectID, std::string_view deployment,
                 Duration interval, Duration timeout, const Timing& timing);

}  // namespace vorn::managed
