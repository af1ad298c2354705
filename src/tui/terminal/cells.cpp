#include "tui/terminal/cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <utility>

namespace vorn::tui {

namespace {

// Length of the escape sequence at the start of text (which holds ESC).
size_t escapeLength(std::string_view text) {
  if (text.size() < 2) return text.size();
  if (text[1] != '[') return 2;
  size_t i = 2;
  while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
  return i < text.size() ? i + 1 : i;
}

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

constexpr utf8proc_int32_t kEmojiPresentation = 0xFE0F;

// Code points that the C library's table, and so tmux, draws in two cells
// where utf8proc gives one.
bool wideInTheCLibrary(utf8proc_int32_t c) { return (c >= 0x3248 && c <= 0x324F) || (c >= 0x4DC0 && c <= 0x4DFF); }

// Hangul vowels and final consonants, which join the syllable before them.
bool joiningJamo(utf8proc_int32_t c) { return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7FF); }

// The cells a code point takes after one that took previousCells, counted
// on its own as terminals count it where utf8proc differs: tmux and xterm
// give a spacing mark a cell and a joining Hangul letter none, and a
// terminal that honours an emoji presentation selector draws the narrow
// character before it in two.
int codePointCells(utf8proc_int32_t c, int previousCells) {
  if (c >= 0x20 && c < 0x7F) return 1;
  if (c == kEmojiPresentation) return previousCells == 1 ? 1 : 0;
  if (wideInTheCLibrary(c)) return 2;
  if (joiningJamo(c)) return 0;
  if (utf8proc_category(c) == UTF8PROC_CATEGORY_MC) return 1;
  return utf8proc_charwidth(c);
}

// The grapheme cluster at the start of text, kept whole so that a cut
// never parts a character from its marks or joiners, and its cells: the
// sum of its code points' cells. Terminals that draw a cluster as one
// glyph (joined emoji, a flag, a skin tone) draw it in at most that many
// cells, those that draw code point by code point in exactly that many,
// so a row measured so is never wider than any of them shows it. Gives
// the cluster's length in bytes; 0 when text starts with a byte that is
// no UTF-8.
std::pair<size_t, int> cluster(std::string_view text) {
  size_t length = 0;
  int cells = 0;
  // A presentation selector that starts the text joins what is drawn
  // before it, such as a padding blank, which it widens to two cells: it
  // counts the one cell it adds, so that a text and what precedes it
  // measure apart what they measure together.
  int previousCells = 1;
  utf8proc_int32_t previous = -1;
  utf8proc_int32_t state = 0;
  while (length < text.size() && text[length] != '\x1b') {
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + length),
                                          static_cast<utf8proc_ssize_t>(text.size() - length), &c);
    if (n <= 0) break;
    if (previous >= 0 && utf8proc_grapheme_break_stateful(previous, c, &state)) break;
    previousCells = codePointCells(c, previousCells);
    cells += previousCells;
    previous = c;
    length += static_cast<size_t>(n);
  }
  return {length, cells};
}

// Visits the text in pieces: each escape sequence whole (width -1) and each
// grapheme cluster with its width in cells; bytes that are no UTF-8 take
// one cell each.
template <typename Visit>
void forEachPiece(std::string_view text, Visit&& visit) {
  size_t i = 0;
  while (i < text.size()) {
    char first = text[i];
    if (first == '\x1b') {
      size_t n = escapeLength(text.substr(i));
      visit(text.substr(i, n), -1);
      i += n;
      continue;
    }
    // ASCII before ASCII is a cluster of its own; only what follows it can
    // join it to more.
    if (isAscii(first) && (i + 1 == text.size() || isAscii(text[i + 1]))) {
      visit(text.substr(i, 1), codePointCells(first, 0));
      ++i;
      continue;
    }
    auto [n, cells] = cluster(text.substr(i));
    if (n == 0) {
      visit(text.substr(i, 1), 1);
      ++i;
      continue;
    }
    visit(text.substr(i, n), cells);
    i += n;
  }
}

}  // namespace

int cellWidth(std::string_view text) {
  int cells = 0;
  forEachPiece(text, [&](std::string_view, int width) {
    if (width > 0) cells += width;
  });
  return cells;
}

std::string plainText(std::string_view text) {
  std::string out;
  forEachPiece(text, [&](std::string_view piece, int width) {
    if (width >= 0) out.append(piece);
  });
  return out;
}

std::string padRight(std::string_view text, int width) {
  std::string out(text);
  out.append(static_cast<size_t>(std::max(0, width - cellWidth(text))), ' ');
  return out;
}

std::string padLeft(std::string_view text, int width) {
  std::string out(static_cast<size_t>(std::max(0, width - cellWidth(text))), ' ');
  out.append(text);
  return out;
}

std::string cutToWidth(std::string_view line, int width) {
  if (width <= 0) return std::string(line);
  // One pass: the cut version is built while the width is counted, and
  // thrown away when the line fits after all.
  std::string kept;
  std::string escapesAfterCut;
  int cells = 0;
  bool cut = false;
  forEachPiece(line, [&](std::string_view piece, int pieceCells) {
    if (pieceCells < 0) {
      (cut ? escapesAfterCut : kept).append(piece);
      return;
    }
    cells += pieceCells;
    if (!cut && cells > width - 1) cut = true;
    if (!cut) kept.append(piece);
  });
  if (cells <= width) return std::string(line);
  return kept + "…" + escapesAfterCut;
}

std::vector<std::string> wrapWords(std::string_view text, int width) {
  if (width <= 0) return {std::string(text)};
  std::vector<std::string> lines;
  std::string line;
  int lineCells = 0;
  auto place = [&](std::string_view word) {
    int cells = cellWidth(word);
    if (lineCells > 0 && lineCells + 1 + cells <= width) {
      line += ' ';
      line.append(word);
      lineCells += 1 + cells;
      return;
    }
    if (lineCells > 0) lines.push_back(std::exchange(line, {}));
    lineCells = 0;
    forEachPiece(word, [&](std::string_view piece, int pieceCells) {
      if (lineCells > 0 && lineCells + pieceCells > width) {
        lines.push_back(std::exchange(line, {}));
        lineCells = 0;
      }
      line.append(piece);
      lineCells += std::max(0, pieceCells);
    });
  };
  size_t from = 0;
  while (from <= text.size()) {
    size_t blank = text.find(' ', from);
    std::string_view word = text.substr(from, blank == std::string_view::npos ? std::string_view::npos : blank - from);
    if (!word.empty()) place(word);
    if (blank == std::string_view::npos) break;
    from = blank + 1;
  }
  if (lineCells > 0 || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace vorn::tui
