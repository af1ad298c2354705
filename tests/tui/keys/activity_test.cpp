/*
 * Checks that the record of commands is capped at 100 entries: the 101st pushes out the oldest,
 * and a new entry starts unfinished, without an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "tui/keys/activity.h"

namespace vorn::tui {
namespace {

TEST(Activity, RecordKeepsTheNewestHundred) {
  Model m;
  for (int i = 1; i <= 101; ++i) record(m, {"cmd", std::to_string(i)});
  ASSERT_EQ(m.activity.size(), 100u);
  EXPECT_EQ(m.activity.front().cmd, "cmd 2");
  EXPECT_EQ(m.activity.back().cmd, "cmd 101");
  EXPECT_FALSE(m.activity.back().done);
  EXPECT_EQ(m.activity.back().err, nullptr);
}

}  // namespace
}  // namespace vorn::tui
