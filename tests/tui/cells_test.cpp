/*
 * Checks that text is measured, padded and wrapped by the terminal cells it fills, whatever its
 * bytes or colour sequences.
 */
#include "tui/cells.h"

#include <gtest/gtest.h>

#include "tui/style.h"

namespace vorn::tui {
namespace {

TEST(CellsTest, WidthsCountCellsNotBytesNorAttributes) {
  EXPECT_EQ(cellWidth("abc"), 3);
  // Three characters of one cell each, though they take six bytes in UTF-8.
  EXPECT_EQ(cellWidth("› ·"), 3);
  EXPECT_EQ(cellWidth("日本"), 4);
  EXPECT_EQ(cellWidth(styled(Style::selected, "ok")), 2);
  EXPECT_EQ(plainText(styled(Style::err, "ab") + "c"), "abc");
  // A coloured cell pads by what shows, so the columns after it line up.
  EXPECT_EQ(plainText(padRight(styled(Style::ok, "running"), 10) + "|"), "running   |");
  // The two characters fill four cells, which leaves two blanks to reach six.
  EXPECT_EQ(padLeft("日本", 6), "  日本");
  EXPECT_EQ(padRight("longer than", 4), "longer than");
}

TEST(CellsTest, WrapsAtBlanksAndBreaksOnlyOverlongWords) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> want;
  };
  // "one two" is exactly 7 cells, so it stays whole at 7 and splits at 6. "ij" and "xy" stay apart
  // because joined they need 5 of 4 cells. Empty text still gives one line.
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
