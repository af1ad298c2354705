#include "mcp/check_turns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vorn::mcp {
namespace {

using PeerToken = std::pair<std::string, std::string>;

CheckTurn turnOf(const PeerToken& asked) { return {asked.first, asked.second, "digest of " + asked.second, {}}; }

TEST(CheckTurns, ServesPeersInTurnWithinTheirLimits) {
  struct Case {
    const char* name;
    CheckTurns::Limits limits;
    std::vector<PeerToken> running;  // started before and never ended
    std::vector<PeerToken> waits;
    std::vector<std::string> refused;  // the tokens whose turn found the line full
    std::vector<std::string> served;   // in the order taken, each ended once taken
    size_t left;                       // still waiting after
  } cases[] = {
      {"each peer's turns in order, the peers taking turns",
       {},
       {},
       {{"a", "a1"}, {"a", "a2"}, {"a", "a3"}, {"b", "b1"}, {"c", "c1"}, {"b", "b2"}},
       {},
       {"a1", "b1", "c1", "a2", "b2", "a3"},
       0},
      {"a peer at its running limit keeps waiting while others go",
       {.runningPerPeer = 1},
       {{"a", "x"}},
       {{"a", "a1"}, {"b", "b1"}, {"b", "b2"}},
       {},
       {"b1", "b2"},
       1},
      {"a peer's line is full",
       {.waitingPerPeer = 2},
       {},
       {{"a", "a1"}, {"a", "a2"}, {"a", "a3"}, {"b", "b1"}},
       {"a3"},
       {"a1", "b1", "a2"},
       0},
      {"the whole line is full", {.waiting = 2}, {}, {{"a", "a1"}, {"b", "b1"}, {"c", "c1"}}, {"c1"}, {"a1", "b1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckTurns turns(c.limits);
    for (const auto& [peer, token] : c.running) turns.started(peer);
    for (const PeerToken& asked : c.waits) {
      bool full = std::find(c.refused.begin(), c.refused.end(), asked.second) != c.refused.end();
      EXPECT_EQ(turns.wait(turnOf(asked)), !full) << asked.second;
    }
    std::vector<std::string> served;
    while (auto turn = turns.next()) {
      served.push_back(turn->token);
      EXPECT_EQ(turn->digest, "digest of " + turn->token);
      turns.ended(turn->peer);
    }
    EXPECT_EQ(served, c.served);
    EXPECT_EQ(turns.waiting(), c.left);
  }
}

TEST(CheckTurns, CountsAPeersRunningChecksUntilTheyEnd) {
  CheckTurns turns({.runningPerPeer = 2});
  turns.started("a");
  turns.started("a");
  EXPECT_FALSE(turns.mayStart("a"));
  EXPECT_TRUE(turns.mayStart("b"));
  ASSERT_TRUE(turns.wait(turnOf({"a", "a1"})));
  EXPECT_EQ(turns.next(), std::nullopt) << "the peer is at its limit";

  turns.ended("a");
  auto turn = turns.next();
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->token, "a1");
  EXPECT_FALSE(turns.mayStart("a")) << "a turn taken is running";
}

TEST(CheckTurns, TakingAllEmptiesTheLine) {
  CheckTurns turns({.runningPerPeer = 1});
  turns.started("a");
  for (const PeerToken& asked : std::vector<PeerToken>{{"a", "a1"}, {"b", "b1"}, {"a", "a2"}}) {
    ASSERT_TRUE(turns.wait(turnOf(asked)));
  }
  std::vector<std::string> taken;
  for (const CheckTurn& turn : turns.takeAll()) taken.push_back(turn.token);
  EXPECT_EQ(taken, (std::vector<std::string>{"a1", "a2", "b1"}));
  EXPECT_EQ(turns.waiting(), 0u);
  turns.ended("a");
  EXPECT_EQ(turns.next(), std::nullopt);
}

}  // namespace
}  // namespace vorn::mcp
