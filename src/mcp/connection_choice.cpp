#include "mcp/connection_choice.h"

#include <algorithm>

namespace vorn::mcp {

namespace {

using Phase = ConnectionStanding::Phase;

// How much closing it costs others to keep it: the lower, the sooner closed.
struct Keep {
  int rank = 0;         // idle before heads
  double measure = 0;  // the idle by when they went idle, heads by their rate

  bool operator<(const Keep& other) const {
    return rank != other.rank ? rank < other.rank : measure < other.measure;
  }
};

Keep keepOf(const ConnectionStanding& standing, ConnectionStanding::Clock::time_point now) {
  if (standing.phase == Phase::idle) {
    return {0, std::chrono::duration<double>(standing.since.time_since_epoch()).count()};
  }
  double seconds = std::max(std::chrono::duration<double>(now - standing.since).count(), 1e-6);
  return {1, static_cast<double>(standing.headBytes) / seconds};
}

}  // namespace

std::optional<size_t> connectionToClose(std::span<const ConnectionStanding> standings,
                                        ConnectionStanding::Clock::time_point now) {
  std::optional<size_t> chosen;
  Keep least;
  for (size_t i = 0; i < standings.size(); ++i) {
    if (standings[i].phase == Phase::request) continue;
    Keep keep = keepOf(standings[i], now);
    if (!chosen || keep < least) {
      chosen = i;
      least = keep;
    }
  }
  return chosen;
}

}  // namespace vorn::mcp
