/*
 * Compares whole lines laid out by fixedColumns: cells padded to their widths, two spaces between
 * them, a line feed at the end. "Jürg" in width 5 still gets one blank of padding, though it takes
 * five bytes in UTF-8.
 */
#include "base/fixed_columns.h"

#include <gtest/gtest.h>

namespace vorn::text {
namespace {

TEST(FixedColumns, PadsByCodePointsLikeLeftAlignedPrintf) {
  struct Case {
    const char* name;
    std::vector<size_t> widths;
    std::vector<std::string> cells;
    std::string want;
  } cases[] = {
      {"every cell padded", {4, 3}, {"ab", "c"}, "ab    c  \n"},
      {"a cell past the widths is not padded", {4}, {"ab", "tail"}, "ab    tail\n"},
      {"a longer cell is whole and pushes the line", {3, 2}, {"abcdef", "x"}, "abcdef  x \n"},
      {"accented letters count one each", {5, 1}, {"Jürg", "x"}, "Jürg   x\n"},
      {"controls are padded as shown", {6, 1}, {"a\nb", "x"}, "a\\nb    x\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(fixedColumns(c.widths, c.cells), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::text
