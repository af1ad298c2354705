/*
 * Checks the conversion of outside text into text a terminal shows as plain characters: tabs
 * become spaces, control characters and broken bytes become visible escapes. The second test
 * compares the shortened conversion, which handles only as much of a line as a width needs, with
 * the full one.
 */
#include "tui/draw/screen_text.h"

#include <gtest/gtest.h>

#include "tui/terminal/cells.h"

namespace vorn::tui {
namespace {

TEST(ScreenTextTest, ExpandsTabsAndShowsControlCharactersAsText) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"printable text stays", "web › prod 日本", "web › prod 日本"},
      {"a tab goes to the next stop of 8", "a\tb", "a       b"},
      {"a tab on a stop takes a whole stop", "abcdefgh\tx", "abcdefgh        x"},
      {"stand-ins count toward the stop", "\x01\tx", "\\x01    x"},
      {"wide characters count two", "日本\tx", "日本    x"},
      {"escape, bell and line ends", "\x1b[2J\x07\r\n", "\\x1b[2J\\x07\\r\\n"},
      {"C1 and DEL", "\xc2\x9b\x7f", "\\u009b\\x7f"},
      {"bytes that are no UTF-8", "\xff", "\\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tab stops are counted in cells of the converted text: \x01 turns into four characters, so
    // the tab after it adds four spaces to reach column 8.
    EXPECT_EQ(screenText(c.text), c.want);
  }
}

// Only the beginning of a huge line is made visible, and what a screen of
// any width shows of it is what the whole line would show.
TEST(ScreenTextTest, TheBeginningOfALongLineShowsAsTheWholeOfIt) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string texts[] = {
      std::string(100000, 'a'),
      [&] {
        std::string s;
        // Mixes tabs, a control character, wide and joined characters, a combining accent and a
        // cut-off UTF-8 byte, so the cut falls at awkward places for the various widths.
        for (int i = 0; i < 5000; ++i) s += "x\ty\x01日" + family + "e\u0301\xe2";
        return s;
      }(),
      "short\tline",
  };
  for (const std::string& text : texts) {
    for (int width : {1, 2, 7, 80, 333}) {
      SCOPED_TRACE(::testing::Message() << text.substr(0, 12) << " at " << width);
      const std::string shown = screenTextUpTo(text, width);
      EXPECT_EQ(cutToWidth(shown, width), cutToWidth(screenText(text), width));
      // Bounds the work by the width, not the line: at width 333 at most 34,300 bytes may come
      // back, although the first two texts are 100,000 bytes or longer.
      EXPECT_LT(shown.size(), 100 * static_cast<size_t>(width) + 1000);
    }
  }
  // A width of 0 means no limit, so the whole text is converted.
  EXPECT_EQ(screenTextUpTo("a\tb", 0), screenText("a\tb"));
}

}  // namespace
}  // namespace vorn::tui
