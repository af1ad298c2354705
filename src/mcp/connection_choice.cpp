/*
 * Gives each connection a rank and a measure within that rank, then picks the lowest in one pass
 * over the list. Connections in the request phase are passed over, so the result is empty when no
 * other is there.
 */
#include "mcp/connection_choice.h"

#include <algorithm>

namespace vorn::mcp {

namespace {

using Phase = ConnectionStanding::Phase;

// How much closing it costs others to keep it: the lower, the sooner closed.
struct Keep {
  enum Rank { settledIdle, checking, head, recent } rank = settledIdle;
  double measure = 0;  // heads by their rate, the others by when their phase began

  bool operator<(const Keep& other) const {
    return rank != other.rank ? rank < other.rank : measure < other.measure;
  }
};

Keep keepOf(const ConnectionStanding& standing, ConnectionStanding::Clock::time_point now,
            ConnectionStanding::Clock::duration settle) {
  auto seconds = [](auto duration) { return std::chrono::duration<double>(duration).count(); };
  bool settled = now - standing.since >= settle;
  double since = seconds(standing.since.time_since_epoch());
  switch (standing.phase) {
    case Phase::idle:
      // Recent idle and recent checking connections share one rank, so between them only the start
      // of the phase decides.
      return {settled ? Keep::settledIdle : Keep::recent, since};
    case Phase::checking:
      return {settled ? Keep::checking : Keep::recent, since};
    default:
      // 500 bytes over 5 seconds measure 100. The floor on the time avoids dividing by zero for a
      // head begun just now.
      return {Keep::head, static_cast<double>(standing.headBytes) / std::max(seconds(now - standing.since), 1e-6)};
  }
}

}  // namespace

std::optional<size_t> connectionToClose(std::span<const ConnectionStanding> standings,
                                        ConnectionStanding::Clock::time_point now,
                                        ConnectionStanding::Clock::duration settle) {
  std::optional<size_t> chosen;
  Keep least;
  for (size_t i = 0; i < standings.size(); ++i) {
    if (standings[i].phase == Phase::request) continue;
    Keep keep = keepOf(standings[i], now, settle);
    // Strictly less, so of equals the earliest in the list is chosen.
    if (!chosen || keep < least) {
      chosen = i;
      least = keep;
    }
  }
  return chosen;
}

}  // namespace vorn::mcp
