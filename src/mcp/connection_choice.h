#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Which connection a server at its cap closes to take a new one in.
namespace vorn::mcp {

// Where a connection stands between its requests, as seen from elsewhere.
struct ConnectionStanding {
  using Clock = std::chrono::steady_clock;
  enum class Phase {
    idle,      // kept alive after a reply, or connected and silent
    head,      // sending a request's head
    checking,  // a whole head in, its bearer token waiting for the platform's verdict
    request,   // a whole head in, until the reply is written
  };

  Phase phase = Phase::idle;
  Clock::time_point since;  // when the phase began
  uint64_t headBytes = 0;   // of the head, received so far
};

// How long a connection just accepted or just answered has to send before
// it counts as idle like any other, and one whose request waits for its
// check has before it counts as waiting long.
inline constexpr std::chrono::seconds kSettleSpan{1};

// The one to close: the idle ones first, the longest idle first; then
// those whose request has waited for the check of its bearer token, the
// longest waiting first (its check furthest behind in line); then, of those
// still sending their head, the slowest by bytes a second. One idle, or
// waiting for its check, for less than `settle` (just accepted, just
// answered, or with a check under way that a platform answers in time)
// comes only after the heads, the longest in its phase first: it has had no
// time to send, or for its check, and a crowd that comes back as it is
// closed would close it before its request is read. Never one with a
// request in flight past its check: nothing when that is all there is.
std::optional<size_t> connectionToClose(std::span<const ConnectionStanding> standings,
                                        ConnectionStanding::Clock::time_point now,
                                        ConnectionStanding::Clock::duration settle);

}  // namespace vorn::mcp
