/*
 * Checks how text is made fit for the screen, with tabs widened by cell position and control
 * characters or bad bytes spelled out.
 */
#include "tui/screen_text.h"

#include <gtest/gtest.h>

namespace vorn::tui {
namespace {

TEST(ScreenTextTest, ExpandsTabsAndShowsControlCharactersAsText) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  // Tab rows count cells, not bytes: "\x01" is spelled with four characters and 日本 takes four
  // cells, so four spaces reach column 8.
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
    EXPECT_EQ(screenText(c.text), c.want);
  }
}

}  // namespace
}  // namespace vorn::tui
