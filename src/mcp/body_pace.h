#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vorn::mcp {

// The least a request body must bring in each window of the time the server
// reads it, as the read time-outs of common servers ask: a client that
// trickles its body cannot hold what the server keeps for it. A body that
// ends within a window needs nothing more.
struct BodyPaceRule {
  size_t bytes = 16 << 10;
  std::chrono::milliseconds window = std::chrono::seconds(5);
};

// The windows of one stretch of reading a body, judged by the bytes received
// on its connection. Times are given, so that the pace is kept on any clock.
class BodyPace {
 public:
  using Clock = std::chrono::steady_clock;

  BodyPace(const BodyPaceRule& rule, Clock::time_point start, uint64_t received);

  Clock::time_point windowEnd() const { return windowEnd_; }
  // Whether the body keeps pace, given all bytes received by now: before the
  // window's end it does; after it, when the window brought the rule's
  // bytes, and the next window begins now.
  bool keptPace(Clock::time_point now, uint64_t received);

 private:
  BodyPaceRule rule_;
  Clock::time_point windowEnd_;
  uint64_t windowStart_;  // bytes received when the window began
};

}  // namespace vorn::mcp
