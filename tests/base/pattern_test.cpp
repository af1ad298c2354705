#include "base/pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

TEST(Pattern, MatchesWholeTextsOfAnyLength) {
  Pattern envKey("^[A-Za-z_][A-Za-z0-9_]*$");
  EXPECT_TRUE(envKey.matches("FOO_1"));
  EXPECT_FALSE(envKey.matches("FOO-1"));
  EXPECT_FALSE(envKey.matches("xFOO\n"));
  // A recursive matcher runs out of stack on texts like these.
  std::string longKey(1'000'000, 'a');
  EXPECT_TRUE(envKey.matches(longKey));
  EXPECT_FALSE(envKey.matches(longKey + "-"));
}

}  // namespace
}  // namespace vorn
