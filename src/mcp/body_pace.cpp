#include "mcp/body_pace.h"

namespace vorn::mcp {

BodyPace::BodyPace(const BodyPaceRule& rule, Clock::time_point start, uint64_t received)
    : rule_(rule), windowEnd_(start + rule.window), windowStart_(received) {}

bool BodyPace::keptPace(Clock::time_point now, uint64_t received) {
  if (now < windowEnd_) return true;
  if (received - windowStart_ < rule_.bytes) return false;
  // From now rather than from the window's end: a server that looked late
  // does not shorten the client's next window.
  windowEnd_ = now + rule_.window;
  windowStart_ = received;
  return true;
}

}  // namespace vorn::mcp
