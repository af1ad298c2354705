/*
 * Draws the command palette from a prepared model and compares the joined lines as plain text,
 * without terminal styling. The model holds thirty numbered commands, more than the list has rows
 * for, so the tests can tell which part of the list is visible. The other cases cover a filter
 * that matches nothing and the line editor, which shows the usage of the command being typed.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "tui/draw/layout.h"
#include "tui/keys/editor.h"
#include "tui/keys/palette.h"
#include "tui/terminal/cells.h"
#include "tui/views/palette_view.h"

namespace vorn::tui {
namespace {

std::vector<std::string> plainLines(const std::vector<std::string>& lines) {
  std::vector<std::string> plain;
  for (const std::string& line : lines) plain.push_back(plainText(line));
  return plain;
}

// Thirty commands in a terminal of 24 rows.
Model manyCommands() {
  Model m;
  m.width = 100;
  m.height = 24;
  for (int i = 0; i < 30; ++i) {
    std::string path = fmt::format("cmd-{:02d}", i);
    m.opt.commands.push_back(Command{.path = path, .use = path + " <app>", .shortText = "Does it"});
  }
  m.pal = Palette{.open = true};
  return m;
}

TEST(PaletteView, ListWindowKeepsTheHighlightInView) {
  struct Case {
    int cursor;
    std::string first;
  } cases[] = {{0, "cmd-00"}, {3, "cmd-00"}, {29, ""}};
  for (const Case& c : cases) {
    Model m = manyCommands();
    m.pal.cursor = c.cursor;
    std::vector<std::string> lines = plainLines(joinAll(viewPalette(m)));
    const int rows = 8;  // room() at a height of 24
    ASSERT_EQ(static_cast<int>(lines.size()), 2 + rows) << c.cursor;
    EXPECT_EQ(lines[0], "Commands  :█");
    // Once the cursor passes the last row, the window ends at the highlight: cursor 29 with 8 rows
    // starts at 29 - 8 + 1 = 22, so "cmd-22" comes first.
    const std::string first = c.first.empty() ? fmt::format("cmd-{:02d}", c.cursor - rows + 1) : c.first;
    // Searching for "cmd-" skips whatever precedes the name, which differs between highlighted and
    // plain rows.
    EXPECT_EQ(lines[2].substr(lines[2].find("cmd-"), 6), first) << c.cursor;
    const std::string highlighted = fmt::format("› cmd-{:02d}{} Does it", c.cursor, std::string(22, ' '));
    // Two lines precede the list, so cursor 3 is expected at index 5 and cursor 29 at index 9, the
    // last row.
    EXPECT_EQ(lines[2 + std::min(c.cursor, rows - 1)], highlighted) << c.cursor;
  }
}

TEST(PaletteView, NoMatchAndEditMode) {
  Model m = manyCommands();
  m.pal.filter = "zzz\x1b";
  EXPECT_EQ(plainLines(joinAll(viewPalette(m))), (std::vector<std::string>{"Commands  :zzz\\x1b█", "", "No command matches."}))
      << "typed text is drawn harmless";

  m.pal = editLine("cmd-07 web");
  EXPECT_EQ(plainLines(joinAll(viewPalette(m))),
            (std::vector<std::string>{
                "Run  type to replace the highlighted part · tab next part · ↑/↓ history", "",
                "vornctl cmd-07 web ", "", "usage: cmd-07 <app>", "Does it"}));
}

}  // namespace
}  // namespace vorn::tui
