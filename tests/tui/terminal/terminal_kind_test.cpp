/*
 * Checks how TERM, COLORTERM and NO_COLOR decide the colour depth and whether the cursor can be
 * addressed. The first test looks at the result of terminalKind itself; the second hands its depth
 * to a ScreenWriter and compares the bytes sent for one styled line.
 */
#include "tui/terminal/terminal_kind.h"

#include <gtest/gtest.h>

#include "tui/draw/style.h"
#include "tui/terminal/screen_writer.h"

namespace vorn::tui {
namespace {

::testing::Message environment(const char* term, const char* colorTerm, const char* noColor) {
  // Shows a null as "(unset)", which keeps it apart from an empty value in the trace.
  return ::testing::Message() << "TERM=" << (term ? term : "(unset)")
                              << " COLORTERM=" << (colorTerm ? colorTerm : "(unset)")
                              << " NO_COLOR=" << (noColor ? noColor : "(unset)");
}

// NO_COLOR comes first: any value that is not empty, even "0", turns colours off, while an empty
// one counts as unset. Then COLORTERM counts if it is truecolor or 24bit; another value such as
// "yes" leaves the choice to TERM. A dumb terminal loses cursor addressing but keeps the basic
// colours.
TEST(TerminalKind, ColoursAndCursorFromTheEnvironment) {
  struct Case {
    const char* term;
    const char* colorTerm;
    const char* noColor;
    ColourDepth colours;
    bool addressesCursor;
  } cases[] = {
      {"xterm-256color", "truecolor", nullptr, ColourDepth::trueColour, true},
      {"screen", "24bit", nullptr, ColourDepth::trueColour, true},
      {"xterm-256color", nullptr, nullptr, ColourDepth::palette256, true},
      {"tmux-256color", "yes", nullptr, ColourDepth::palette256, true},
      {"screen", nullptr, nullptr, ColourDepth::basic16, true},
      {"xterm", nullptr, nullptr, ColourDepth::basic16, true},
      {nullptr, nullptr, nullptr, ColourDepth::basic16, true},
      {"xterm-256color", "truecolor", "1", ColourDepth::none, true},
      {"xterm", nullptr, "0", ColourDepth::none, true},
      {"xterm", nullptr, "", ColourDepth::basic16, true},
      {"xterm-256color", "truecolor", "", ColourDepth::trueColour, true},
      {"dumb", nullptr, nullptr, ColourDepth::basic16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(environment(c.term, c.colorTerm, c.noColor));
    TerminalKind kind = terminalKind(c.term, c.colorTerm, c.noColor);
    EXPECT_EQ(kind.colours, c.colours);
    EXPECT_EQ(kind.addressesCursor, c.addressesCursor);
  }
}

// The title, a selected row and a dim hint: every colour the view's styles
// use but the three states'.
std::string styledLine() {
  return styled(Style::title, "vornctl") + " " + styled(Style::selected, "› web") + styled(Style::dim, "x");
}

TEST(TerminalKind, TheSequencesSentFollowTheEnvironment) {
  const std::string trueColour =
      "\x1b[1;38;2;124;58;237mvornctl\x1b[0m \x1b[1;38;2;255;255;255;48;2;124;58;237m› web\x1b[0m"
      "\x1b[38;2;136;136;136mx\x1b[0m";
  // Purple 124,58,237 becomes 99 = 16 + 36 * 2 + 6 * 1 + 5, the cube colour 135,95,255. Grey 136
  // becomes 102, a cube grey of 135, which is nearer than the 138 of the grey ramp.
  const std::string palette =
      "\x1b[1;38;5;99mvornctl\x1b[0m \x1b[1;38;5;231;48;5;99m› web\x1b[0m\x1b[38;5;102mx\x1b[0m";
  const std::string basic = "\x1b[1;94mvornctl\x1b[0m \x1b[1;97;104m› web\x1b[0m\x1b[90mx\x1b[0m";
  // The dim hint has no attribute but its colour, so its opening sequence vanishes and just the
  // reset stays.
  const std::string none = "\x1b[1mvornctl\x1b[0m \x1b[1;7m› web\x1b[0mx\x1b[0m";
  struct Case {
    const char* term;
    const char* colorTerm;
    const char* noColor;
    std::string sent;
  } cases[] = {
      {"xterm-256color", "truecolor", nullptr, trueColour},
      {"screen", "24bit", nullptr, trueColour},
      {"xterm-256color", nullptr, nullptr, palette},
      {"screen", nullptr, nullptr, basic},
      {nullptr, nullptr, nullptr, basic},
      {"xterm-256color", "truecolor", "1", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(environment(c.term, c.colorTerm, c.noColor));
    ScreenWriter writer(terminalKind(c.term, c.colorTerm, c.noColor).colours);
    // A new writer resets, places and clears the row first. The line ends with its own reset, so
    // no second one follows.
    EXPECT_EQ(writer.update({styledLine()}, {40, 1}), "\x1b[0m\x1b[1;1H\x1b[2K" + c.sent);
  }
}

}  // namespace
}  // namespace vorn::tui
