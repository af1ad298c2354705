#include "mcp/body_pace.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Clock = BodyPace::Clock;

TEST(BodyPace, AsksTheRulesBytesOfEachWholeWindow) {
  const BodyPaceRule rule{.bytes = 100, .window = 1s};
  const Clock::time_point start{};
  struct Look {
    Clock::duration at;  // after the start
    uint64_t received;   // in all, 1000 of them before the start
    bool kept;
  };
  struct Case {
    const char* name;
    std::vector<Look> looks;
  } cases[] = {
      {"nothing yet, before the window ends", {{999ms, 1000, true}}},
      {"nothing in the first window", {{1s, 1000, false}}},
      {"one byte short", {{1s, 1099, false}}},
      {"the rule's bytes exactly", {{1s, 1100, true}}},
      {"a window that was kept, then one that was not", {{1s, 1100, true}, {2s, 1150, false}}},
      {"the next window runs from the look, not from the end of the last",
       {{1500ms, 1100, true}, {2400ms, 1100, true}, {2500ms, 1199, false}}},
      {"a burst carries no credit into the next window", {{1s, 5000, true}, {2s, 5099, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BodyPace pace(rule, start, 1000);
    for (const Look& look : c.looks) {
      EXPECT_EQ(pace.keptPace(start + look.at, look.received), look.kept) << "at " << (look.at / 1ms) << " ms";
    }
  }
}

TEST(BodyPace, EndsItsFirstWindowOneWindowAfterTheStart) {
  const Clock::time_point start = Clock::time_point{} + 7s;
  BodyPace pace({.bytes = 1, .window = 2s}, start, 0);
  EXPECT_EQ(pace.windowEnd(), start + 2s);
  ASSERT_TRUE(pace.keptPace(start + 3s, 1));
  EXPECT_EQ(pace.windowEnd(), start + 5s);
}

}  // namespace
}  // namespace vorn::mcp
