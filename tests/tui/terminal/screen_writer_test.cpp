#include "tui/terminal/screen_writer.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

TEST(ScreenWriter, WritesOnlyChangedLinesPlacedAbsolutely) {
  ScreenWriter writer;
  EXPECT_EQ(writer.update({"one", "two"}, {10, 3}),
            "\x1b[1;1Hone\x1b[0m\x1b[K\x1b[2;1Htwo\x1b[0m\x1b[K\x1b[3;1H\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"one", "TWO"}, {10, 3}), "\x1b[2;1HTWO\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"one", "TWO"}, {10, 3}), "");
  // A shorter frame clears the lines it no longer has.
  EXPECT_EQ(writer.update({"one"}, {10, 3}), "\x1b[2;1H\x1b[0m\x1b[K");
}

TEST(ScreenWriter, ClearsOnlyWhatAShorterLineLeaves) {
  struct Case {
    const char* name;
    std::string line;
    int width;
    std::string bytes;
  } cases[] = {
      {"a line that fills the row", "abc", 3, "\x1b[1;1Habc\x1b[0m"},
      {"one of wide characters and attributes", "\x1b[1m界界\x1b[0m", 4, "\x1b[1;1H\x1b[1m界界\x1b[0m"},
      {"a shorter line", "ab", 3, "\x1b[1;1Hab\x1b[0m\x1b[K"},
      {"no width known yet", "abc", 0, "\x1b[1;1Habc\x1b[0m\x1b[K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenWriter().update({c.line}, {c.width, 1}), c.bytes);
  }
}

TEST(ScreenWriter, RedrawsAllAfterInvalidateOrResizeAndClipsToTheHeight) {
  ScreenWriter writer;
  writer.update({"a", "b"}, {10, 2});
  writer.invalidate();
  EXPECT_EQ(writer.update({"a", "b"}, {10, 2}), "\x1b[1;1Ha\x1b[0m\x1b[K\x1b[2;1Hb\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"a", "b", "c"}, {10, 1}), "\x1b[1;1Ha\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"a", "b", "c"}, {10, 0}), "");
}

}  // namespace
}  // namespace vorn::tui
