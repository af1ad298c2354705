#include "tui/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include "tui/terminal_screen.h"

namespace vorn::tui {
namespace {

TEST(ScreenWriter, WritesOnlyChangedLinesPlacedAbsolutelyOnClearedRows) {
  ScreenWriter writer;
  EXPECT_EQ(writer.update({"one", "two"}, {10, 3}),
            "\x1b[0m\x1b[1;1H\x1b[2Kone\x1b[0m\x1b[2;1H\x1b[2Ktwo\x1b[0m\x1b[3;1H\x1b[2K");
  EXPECT_EQ(writer.update({"one", "TWO"}, {10, 3}), "\x1b[2;1H\x1b[2KTWO\x1b[0m");
  EXPECT_EQ(writer.update({"one", "TWO"}, {10, 3}), "");
  // A shorter frame clears the lines it no longer has.
  EXPECT_EQ(writer.update({"one"}, {10, 3}), "\x1b[2;1H\x1b[2K");
  // A line that ends its attributes itself is not given a second end.
  EXPECT_EQ(writer.update({"\x1b[1mone\x1b[0m"}, {10, 3}), "\x1b[1;1H\x1b[2K\x1b[1mone\x1b[0m");
}

// However many cells a terminal gives what replaces a line, nothing of the
// line before stays on its row: five hearts in emoji presentation, measured
// ten cells wide for the terminals that draw them so, take five here.
TEST(ScreenWriter, NothingOfTheLineBeforeStaysOnItsRow) {
  std::string hearts;
  for (int i = 0; i < 5; ++i) hearts += "\u2764\uFE0F";
  ScreenWriter writer;
  testing::TerminalScreen screen(10, 1);
  screen.write(writer.update({"0123456789"}, {10, 1}));
  screen.write(writer.update({hearts}, {10, 1}));
  EXPECT_EQ(screen.rows(), std::vector<std::string>{hearts});
}

TEST(ScreenWriter, RedrawsAllAfterInvalidateOrResizeAndClipsToTheHeight) {
  ScreenWriter writer;
  writer.update({"a", "b"}, {10, 2});
  writer.invalidate();
  EXPECT_EQ(writer.update({"a", "b"}, {10, 2}), "\x1b[0m\x1b[1;1H\x1b[2Ka\x1b[0m\x1b[2;1H\x1b[2Kb\x1b[0m");
  EXPECT_EQ(writer.update({"a", "b", "c"}, {10, 1}), "\x1b[0m\x1b[1;1H\x1b[2Ka\x1b[0m");
  EXPECT_EQ(writer.update({"a", "b", "c"}, {10, 0}), "");
}

}  // namespace
}  // namespace vorn::tui
