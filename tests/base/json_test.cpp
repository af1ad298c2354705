/*
 * Holds parse to its nesting limit from both sides, with arrays, objects and the two mixed, by
 * comparing the error text.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include "support/error_of.h"

namespace vorn::json {
namespace {

using vorn::testing::errorOf;

std::string nested(size_t depth, std::string_view open, std::string_view inner, std::string_view close) {
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// The innermost {} is a level too, so 511 objects around it make 512, and 257 mixed pairs make
// 514. The unclosed text must fail for its depth, not its missing ends, so the limit has to act
// before the text runs out.
TEST(Json, RefusesNestingDeeperThan512Levels) {
  const std::string tooDeep = "JSON nested deeper than 512 levels";
  struct Case {
    std::string name;
    std::string text;
    std::string error;  // empty for success
  } cases[] = {
      {"arrays at the limit", nested(512, "[", "", "]"), ""},
      {"objects at the limit", nested(511, "{\"a\":", "{}", "}"), ""},
      {"arrays beyond it", nested(513, "[", "", "]"), tooDeep},
      {"objects and arrays beyond it", nested(257, "[{\"a\":", "0", "}]"), tooDeep},
      {"unclosed, megabytes deep", std::string(4 << 20, '['), tooDeep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { parse(c.text); }), c.error);
  }
}

}  // namespace
}  // namespace vorn::json
