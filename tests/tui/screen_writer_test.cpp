/*
 * Checks the escape text that update gives for a frame: a line that differs from the last frame is
 * placed by row, written and cleared to its end, and an unchanged one costs nothing.
 */
#include "tui/screen_writer.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

TEST(ScreenWriter, WritesOnlyChangedLinesPlacedAbsolutely) {
  ScreenWriter writer;
  EXPECT_EQ(writer.update({"one", "two"}, 3),
            "\x1b[1;1Hone\x1b[0m\x1b[K\x1b[2;1Htwo\x1b[0m\x1b[K\x1b[3;1H\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"one", "TWO"}, 3), "\x1b[2;1HTWO\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"one", "TWO"}, 3), "");
  // A shorter frame clears the lines it no longer has.
  EXPECT_EQ(writer.update({"one"}, 3), "\x1b[2;1H\x1b[0m\x1b[K");
}

TEST(ScreenWriter, RedrawsAllAfterInvalidateOrResizeAndClipsToTheHeight) {
  ScreenWriter writer;
  writer.update({"a", "b"}, 2);
  writer.invalidate();
  EXPECT_EQ(writer.update({"a", "b"}, 2), "\x1b[1;1Ha\x1b[0m\x1b[K\x1b[2;1Hb\x1b[0m\x1b[K");
  // The new height alone forces line one out again; "b" and "c" lie past it.
  EXPECT_EQ(writer.update({"a", "b", "c"}, 1), "\x1b[1;1Ha\x1b[0m\x1b[K");
  EXPECT_EQ(writer.update({"a", "b", "c"}, 0), "");
}

}  // namespace
}  // namespace vorn::tui
