#include "tui/loop/frame_pacer.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, DrawsAtOnceAfterAQuietSpellAndOncePerIntervalInAFlood) {
  FramePacer pacer(16ms);
  const Clock::time_point start{};
  EXPECT_TRUE(pacer.changed(start)) << "the first frame";
  pacer.drew(start);
  EXPECT_FALSE(pacer.owedAt());

  // A flood: the messages within the interval owe one frame, due when the
  // interval is over.
  EXPECT_FALSE(pacer.changed(start + 1ms));
  EXPECT_FALSE(pacer.changed(start + 9ms));
  EXPECT_EQ(pacer.owedAt(), start + 16ms);
  pacer.drew(start + 16ms);
  EXPECT_FALSE(pacer.owedAt());

  // After a quiet spell a key shows at once.
  EXPECT_TRUE(pacer.changed(start + 200ms));
}

}  // namespace
}  // namespace vorn::tui
