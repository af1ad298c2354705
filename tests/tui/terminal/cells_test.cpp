#include "tui/terminal/cells.h"

#include <gtest/gtest.h>

#include "tui/draw/style.h"

namespace vorn::tui {
namespace {

TEST(CellsTest, WidthsCountCellsNotBytesNorAttributes) {
  EXPECT_EQ(cellWidth("abc"), 3);
  EXPECT_EQ(cellWidth("› ·"), 3);
  EXPECT_EQ(cellWidth("日本"), 4);
  EXPECT_EQ(cellWidth(styled(Style::selected, "ok")), 2);
  EXPECT_EQ(plainText(styled(Style::err, "ab") + "c"), "abc");
  // A coloured cell pads by what shows, so the columns after it line up.
  EXPECT_EQ(plainText(padRight(styled(Style::ok, "running"), 10) + "|"), "running   |");
  EXPECT_EQ(padLeft("日本", 6), "  日本");
  EXPECT_EQ(padRight("longer than", 4), "longer than");
}

// Joined emoji, flags, skin tones, presentation selectors and combining
// marks are one glyph each, as wide as terminals draw it.
TEST(CellsTest, AGraphemeClusterIsOneGlyph) {
  struct Case {
    const char* name;
    std::string text;
    int cells;
  } cases[] = {
      {"a family joined by zero-width joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},
      {"a flag", "\U0001F1E9\U0001F1EA", 2},
      {"a skin tone", "\U0001F44D\U0001F3FB", 2},
      {"a heart in emoji presentation", "\u2764\uFE0F", 2},
      {"a combining accent", "e\u0301", 1},
      {"Hangul in parts", "\u1100\u1161\u11A8", 2},
      {"a lone regional indicator", "\U0001F1E9", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cellWidth(c.text), c.cells);
    EXPECT_EQ(cellWidth("a" + c.text + "b"), c.cells + 2);
  }
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  EXPECT_EQ(cutToWidth("ab" + family + "cd", 5), "ab" + family + "…");
  EXPECT_EQ(cutToWidth("ab" + family + "cd", 4), "ab…") << "a glyph is never cut in half";
}

TEST(CellsTest, WrapsAtBlanksAndBreaksOnlyOverlongWords) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"one two three", 13, {"one two three"}},      {"one two three", 7, {"one two", "three"}},
      {"one two three", 6, {"one", "two", "three"}}, {"abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}},
      {"日本語 ab", 4, {"日本", "語", "ab"}},        {"", 5, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    EXPECT_EQ(wrapWords(c.text, c.width), c.want);
  }
}

}  // namespace
}  // namespace vorn::tui
