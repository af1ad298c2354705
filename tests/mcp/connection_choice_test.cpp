#include "mcp/connection_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Phase = ConnectionStanding::Phase;

// Four connections, as a server with a cap of four holds them, at a time
// 100 s in, with idle ones settled after 5 s.
TEST(ConnectionToClose, ClosesTheLongestIdleFirstThenTheLongestWaitingForACheckThenTheSlowestHead) {
  const ConnectionStanding::Clock::time_point now = ConnectionStanding::Clock::time_point{} + 100s;
  auto at = [&](std::chrono::seconds ago) { return now - ago; };
  const ConnectionStanding keptAlive{Phase::idle, at(30s), 0};
  const ConnectionStanding silent{Phase::idle, at(40s), 0};
  const ConnectionStanding slowHead{Phase::head, at(60s), 600};   // 10 bytes a second
  const ConnectionStanding fastHead{Phase::head, at(2s), 2000};   // 1000 bytes a second
  const ConnectionStanding inFlight{Phase::request, at(90s), 0};
  const ConnectionStanding justAnswered{Phase::idle, at(1s), 0};
  const ConnectionStanding justAccepted{Phase::idle, at(0s), 0};
  const ConnectionStanding longChecking{Phase::checking, at(8s), 900};
  const ConnectionStanding newChecking{Phase::checking, at(1s), 900};
  struct Case {
    const char* name;
    std::vector<ConnectionStanding> standings;
    std::optional<size_t> closed;
  } cases[] = {
      {"the longest idle, kept alive or silent", {keptAlive, inFlight, silent, fastHead}, 2},
      {"an idle one before any head, however slow", {slowHead, inFlight, keptAlive, inFlight}, 2},
      {"the slowest head, not the one that began first", {fastHead, inFlight, slowHead, inFlight}, 2},
      {"a head that has sent less, sooner", {ConnectionStanding{Phase::head, at(10s), 500}, slowHead, fastHead,
                                            ConnectionStanding{Phase::head, at(10s), 50}}, 3},
      {"a head before one idle for less than the settling span", {justAccepted, fastHead, inFlight, inFlight}, 1},
      {"an idle one before one waiting for its check", {longChecking, inFlight, keptAlive, slowHead}, 2},
      {"one waiting for its check before any head", {slowHead, longChecking, inFlight, justAccepted}, 1},
      {"of those waiting for their check, the longest waiting",
       {ConnectionStanding{Phase::checking, at(6s), 900}, longChecking, inFlight, fastHead}, 1},
      {"one waiting for less than the settling span only after the heads", {newChecking, fastHead, inFlight, inFlight},
       1},
      {"of those in their phase for less, the longest", {justAccepted, newChecking, inFlight, inFlight}, 1},
      {"of those idle for less, the longest idle", {justAccepted, inFlight, justAnswered, inFlight}, 2},
      {"none while every request is in flight", {inFlight, inFlight, inFlight, inFlight}, std::nullopt},
      {"none of none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(connectionToClose(c.standings, now, 5s), c.closed);
  }
}

}  // namespace
}  // namespace vorn::mcp
