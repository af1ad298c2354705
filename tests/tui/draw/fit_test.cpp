/*
 * Checks that fit shortens lines by terminal cells, each on its own, and marks a cut with an
 * ellipsis inside the width.
 */
#include "tui/draw/fit.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

TEST(FitTest, CutsEveryLineToTheWidthWithAClosingEllipsis) {
  struct Case {
    const char* name;
    Lines lines;
    int width;
    Lines want;
  };
  // The ellipsis needs a cell itself: at width 4, "日本" would fill all four, so only "日…" remains,
  // 3 cells wide. The combining-mark strings are split because an "e" right after \x81 would be
  // read as another hex digit.
  const Case cases[] = {
      {"exactly the width stays", {"abcdef"}, 6, {"abcdef"}},
      {"one column more is cut", {"abcdefg"}, 6, {"abcde…"}},
      {"each line on its own", {"abcdefg", "ab", ""}, 4, {"abc…", "ab", ""}},
      {"a wide character that would cross the limit goes", {"日本語"}, 4, {"日…"}},
      {"wide characters that fit stay", {"日本語x"}, 6, {"日本…"}},
      {"attributes count nothing and still end", {"\x1b[1mabc\x1b[0mdef\x1b[0m"}, 4, {"\x1b[1mabc\x1b[0m…\x1b[0m"}},
      {"combining marks take no cell",
       {"e\xcc\x81"
        "e\xcc\x81"
        "e\xcc\x81"},
       3,
       {"e\xcc\x81"
        "e\xcc\x81"
        "e\xcc\x81"}},
      {"a width of one leaves the ellipsis", {"ab"}, 1, {"…"}},
      {"before the first window size nothing is cut", {"abcdefg"}, 0, {"abcdefg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit(c.lines, c.width), c.want);
  }
}

}  // namespace
}  // namespace vorn::tui
