/*
 * Checks how TableWriter lays out tab-separated text. layout() passes one text through a fresh
 * writer and reads the result after flush(), while the row test keeps a single writer across two
 * flushes to show that column widths do not carry over.
 */
#include "base/table_writer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn {
namespace {

std::string layout(const std::string& input) {
  std::ostringstream out;
  TableWriter table(out);
  table.write(input);
  table.flush();
  return out.str();
}

TEST(TableWriter, AlignsColumnsLikeATabStopWriter) {
  struct Case {
    const char* name;
    std::string in, want;
  } cases[] = {
      {"two columns", "NAME\tSTATUS\nweb\trunning\n", "NAME  STATUS\nweb   running\n"},
      {"last cell is not padded", "A\tB\nlonger\tx\n", "A       B\nlonger  x\n"},
      {"empty first header cell", "\tNAME\n*\tdefault\n", "   NAME\n*  default\n"},
      {"trailing tab pads the cell before it", "a\tb\t\n", "a  b  \n"},
      {"a line without tabs ends the column", "A\tB\nplain line\nx\ty\n", "A  B\nplain line\nx  y\n"},
      {"shorter line keeps the block of its cells",
       "A\tB\tC\nlong-name\tb\nx\tyy\tz\n", "A          B  C\nlong-name  b\nx          yy  z\n"},
      {"widths count code points", "ÄÖÜ\tx\nab\ty\n", "ÄÖÜ  x\nab   y\n"},
      {"open last line keeps its text", "a\tb\nc", "a  b\nc"},
  };
  // A cell ended by a tab is padded to the widest cell of its column plus two: NAME is 4 wide, so
  // web gets three spaces.
  for (const auto& c : cases) EXPECT_EQ(layout(c.in), c.want) << c.name;
}

TEST(TableWriter, RowsJoinCellsAndFlushStartsAfresh) {
  std::ostringstream out;
  TableWriter table(out);
  table.row({"ID", "NAME"});
  table.row({"1", "a-much-longer-name"});
  table.flush();
  table.row({"x", "y"});
  table.flush();
  EXPECT_EQ(out.str(), "ID  NAME\n1   a-much-longer-name\nx  y\n");
}

TEST(TableWriter, LaysOutAMillionColumnsWithoutRunningOutOfStack) {
  constexpr size_t kCells = 1'000'000;
  std::string input;
  for (size_t i = 1; i < kCells; ++i) input += "x\t";
  input += "x\nyy\tz\n";

  // The first column holds x and yy, so x is padded to 2 + 2 = 4. No tab follows z, so the later
  // columns hold x alone and are 3 wide.
  std::string want = "x   ";
  for (size_t i = 2; i < kCells; ++i) want += "x  ";
  want += "x\nyy  z\n";
  std::string got = layout(input);
  // Compared as a bool so that a failure prints two sizes and not megabytes of text.
  EXPECT_TRUE(got == want) << "output of " << got.size() << " bytes, want " << want.size();
}

}  // namespace
}  // namespace vorn
