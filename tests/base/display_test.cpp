/*
 * Checks how text is made fit for a terminal: printable characters pass unchanged, while control
 * characters, malformed bytes and invisible or reordering characters become readable escapes. An
 * empty text can be shown as a dash instead.
 */
#include "base/display.h"

#include <gtest/gtest.h>

namespace vorn::text {
namespace {

TEST(Visible, EscapesWhatCouldSteerTheTerminalAndKeepsPrintableText) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"shop-web", "shop-web"},
      {"", ""},
      {"Straße café 東京 🚀", "Straße café 東京 🚀"},
      {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1b]52;c;aGk=\x07", "\\x1b]52;c;aGk=\\x07"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"c1\xc2\x9b" "31m", "c1\\u009b31m"},
      {"bad\xff\xfe", "bad\\xff\\xfe"},
      {"cut\xe6\x9d", "cut\\xe6\\x9d"},
      {"over\xc0\xaf", "over\\xc0\\xaf"},
      {"rtl\xe2\x80\xae" "txt.exe", "rtl\\u202etxt.exe"},
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso\\u2066x\\u2069"},
      // Characters that hide, reorder or break text without showing.
      {"ops\u200e", "ops\\u200e"},
      {"ops\u200f", "ops\\u200f"},
      {"ops\u061c", "ops\\u061c"},
      {"o\u200bps", "o\\u200bps"},
      {"\ufeffops", "\\ufeffops"},
      {"o\u00adps", "o\\u00adps"},
      {"row\u2028next", "row\\u2028next"},
      {"para\u2029next", "para\\u2029next"},
      {"\U0001f3f4\U000e0067\U000e0062\U000e007f", "\U0001f3f4\\U000e0067\\U000e0062\\U000e007f"},
      // What only joins emoji, and what only selects their look, stays.
      {"\U0001f469\u200d\U0001f4bb", "\U0001f469\u200d\U0001f4bb"},
      {"\u2764\ufe0f \u8fbb\U000e0100", "\u2764\ufe0f \u8fbb\U000e0100"},
  };
  for (const auto& c : cases) EXPECT_EQ(visible(c.in), c.out) << c.in;
}

TEST(Visible, AnEmptyCellIsADash) {
  EXPECT_EQ(visibleOrDash(""), "-");
  EXPECT_EQ(visibleOrDash("a\tb"), "a\\tb");
}

}  // namespace
}  // namespace vorn::text
