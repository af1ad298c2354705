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
  // A presentation selector with nothing before it widens the blank it
  // follows; the padded text measures what was asked.
  const std::string selectorFirst = "\uFE0Fab";
  EXPECT_EQ(padLeft(selectorFirst, 6), "   " + selectorFirst);
  EXPECT_EQ(cellWidth(padLeft(selectorFirst, 6)), 6);
  EXPECT_EQ(cellWidth("x" + padRight(selectorFirst, 6)), 7);
}

// Joined emoji, flags and skin tones take the cells of their parts, as
// terminals that draw code point by code point show them and more than
// those that join them need: no row measured so runs past the screen. A cut
// keeps each cluster whole.
TEST(CellsTest, JoinedCharactersTakeTheCellsOfTheirParts) {
  struct Case {
    const char* name;
    std::string text;
    int cells;
  } cases[] = {
      {"a family joined by zero-width joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 6},
      {"an astronaut with a skin tone", "\U0001F468\U0001F3FD\u200D\U0001F680", 6},
      {"a flag", "\U0001F1E9\U0001F1EA", 2},
      {"a skin tone", "\U0001F44D\U0001F3FB", 4},
      {"a heart in emoji presentation", "\u2764\uFE0F", 2},
      {"a combining accent", "e\u0301", 1},
      {"a spacing mark", "\u0915\u093E", 2},
      {"Hangul in parts", "\u1100\u1161\u11A8", 2},
      {"a lone regional indicator", "\U0001F1E9", 1},
      {"a hexagram the C library draws wide", "\u4DC0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cellWidth(c.text), c.cells);
    EXPECT_EQ(cellWidth("a" + c.text + "b"), c.cells + 2);
  }
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  EXPECT_EQ(cutToWidth("ab" + family + "cd", 9), "ab" + family + "…");
  EXPECT_EQ(cutToWidth("ab" + family + "cd", 8), "ab…") << "a cluster is never cut in half";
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
