#pragma once

#include <string>
#include <string_view>
#include <vector>

// Widths of drawn text in terminal cells, counted code point by code point
// as terminals count them (utf8proc's widths, mended where tmux and xterm
// differ), so that joined emoji and flags take the cells of their parts;
// escape sequences take none. Text is taken apart in grapheme clusters,
// so that no cut parts a character from its marks or joiners.
namespace vorn::tui {

// Ends every attribute of drawn text.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

int cellWidth(std::string_view text);

// The text without its escape sequences: what the terminal shows.
std::string plainText(std::string_view text);

// Blanks after (padRight) or before (padLeft) the text up to width cells;
// a wider text stays whole.
std::string padRight(std::string_view text, int width);
std::string padLeft(std::string_view text, int width);

// A line wider than width cells cut to width − 1 cells and "…". A wide
// character that would cross the limit is dropped; escape sequences are
// kept, also those after the cut, so attributes still end.
std::string cutToWidth(std::string_view line, int width);

// Plain text broken at blanks into lines of at most width cells; a word
// wider than a line is broken inside.
std::vector<std::string> wrapWords(std::string_view text, int width);

}  // namespace vorn::tui
