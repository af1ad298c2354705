/*
 * Draws the palette in one of two modes, chosen by m.pal.editing: a list of matching commands, or
 * a command line under edit with its usage hint. Both return blocks whose yield and kept values
 * tell the layout what may give way on a low screen.
 */
#include "tui/views/palette_view.h"

#include <algorithm>

#include "base/display.h"
#include "tui/draw/layout.h"
#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/keys/editor.h"
#include "tui/keys/palette.h"
#include "tui/state/chars.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

// Used for selected and other rows alike, so that descriptions start in the same column.
constexpr int kPathWidth = 28;

Lines paletteEntries(const Model& m) {
  std::vector<Command> shown = paletteCommands(m);
  if (shown.empty()) return {styled(Style::dim, "No command matches.")};
  Lines lines;
  const int count = static_cast<int>(shown.size());
  const int rows = paletteRoom(m);
  // The stored cursor may lie beyond a list that the filter has shortened; count is at least 1
  // here.
  const int cursor = static_cast<int>(std::clamp<int64_t>(m.pal.cursor, 0, count - 1));
  const int start = windowStart(cursor, count, rows);
  const int end = std::min(count, start + rows);
  for (int i = start; i < end; ++i) {
    const Command& c = shown[static_cast<size_t>(i)];
    if (i == cursor) {
      lines.push_back(styled(Style::selected, "› " + padRight(c.path, kPathWidth)) + " " + c.shortText);
    } else {
      lines.push_back("  " + padRight(c.path, kPathWidth) + " " + styled(Style::dim, c.shortText));
    }
  }
  return lines;
}

// The prompt with what is typed, and the window of entries sized to what
// the screen leaves, down to the highlighted one.
std::vector<Block> listMode(const Model& m) {
  return {Block{.lines = {styled(Style::title, "Commands") + "  " +
                          styled(Style::warn, ":" + screenText(m.pal.filter) + "█")}},
          gap(), Block{.lines = paletteEntries(m), .yield = Yield::body, .kept = BodyKept::last}};
}

// The line being edited stays; the usage hint under it goes first.
std::vector<Block> editMode(const Model& m) {
  std::vector<Block> blocks{
      Block{.lines = {styled(Style::title, "Run") +
                      styled(Style::dim, "  type to replace the highlighted part · tab next part · ↑/↓ history")},
            .yield = Yield::heading},
      gap(), Block{.lines = {styled(Style::warn, "vornctl ") + renderLine(m.pal)}}};
  std::string usage = hint(m);
  // Returning before the gap is added leaves no blank row under the line.
  if (usage.empty()) return blocks;
  Block shown{.yield = Yield::body};
  size_t from = 0;
  // The inclusive bound matters for text ending in a newline, which gives an empty last line. For
  // a, newline, b (size 3), from runs 0, 2, 4 and two lines come out.
  while (from <= usage.size()) {
    size_t end = std::min(usage.find('\n', from), usage.size());
    shown.lines.push_back(styled(Style::dim, usage.substr(from, end - from)));
    from = end + 1;
  }
  blocks.push_back(gap());
  blocks.push_back(std::move(shown));
  return blocks;
}

}  // namespace

std::vector<Block> viewPalette(const Model& m) { return m.pal.editing ? editMode(m) : listMode(m); }

std::string renderLine(const Palette& p) {
  std::vector<std::string> chars = characters(p.line);
  // Positions count characters of the raw line, so the cut comes before text::visible works on the
  // piece.
  auto part = [&chars](size_t from, size_t to) { return text::visible(joinCharacters(chars, from, to)); };
  if (hasSel(p)) {
    size_t from = std::min(static_cast<size_t>(p.selFrom), chars.size());
    size_t to = std::min(static_cast<size_t>(p.selTo), chars.size());
    return part(0, from) + styled(Style::selected, part(from, to)) + part(to, chars.size());
  }
  size_t pos = std::min(static_cast<size_t>(std::max(p.pos, 0)), chars.size());
  // At the end of the line a blank stands in for the caret's character: for ab, position 1
  // highlights b, and position 2 a blank after it.
  std::string caret = pos < chars.size() ? part(pos, pos + 1) : " ";
  return part(0, pos) + styled(Style::selected, caret) + part(pos + 1, chars.size());
}

}  // namespace vorn::tui
