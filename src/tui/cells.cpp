/*
 * Measures, pads, cuts and wraps text by terminal cells instead of bytes, with escape sequences
 * taking no room. One scanner splits the text into pieces with their widths, and the public
 * functions build on it directly or through cellWidth.
 */
#include "tui/cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <utility>

namespace vorn::tui {

namespace {

// Length of the escape sequence at the start of text (which holds ESC).
size_t escapeLength(std::string_view text) {
  if (text.size() < 2) return text.size();
  if (text[1] != '[') return 2;
  // After ESC and '[' the sequence runs to its first byte from 0x40 to 0x7E: in ESC "[31m" that is
  // the m at index 4, so the length is 5.
  size_t i = 2;
  while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
  // A sequence without its final byte takes the rest of the text.
  return i < text.size() ? i + 1 : i;
}

// One cell for printable ASCII, which needs no lookup; most text is.
int asciiWidth(char c) { return c >= 0x20 && c < 0x7F ? 1 : utf8proc_charwidth(static_cast<unsigned char>(c)); }

// Visits the text in pieces: each escape sequence whole (width -1) and each
// character with its width in cells; bytes that are no UTF-8 take one cell.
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
    if (static_cast<unsigned char>(first) < 0x80) {
      visit(text.substr(i, 1), asciiWidth(first));
      ++i;
      continue;
    }
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                          static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    // Only one byte is skipped, so a valid character right after a broken byte is still read.
    if (n <= 0) {
      visit(text.substr(i, 1), 1);
      ++i;
      continue;
    }
    visit(text.substr(i, static_cast<size_t>(n)), utf8proc_charwidth(c));
    i += static_cast<size_t>(n);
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
    // Zero is let through, so combining marks stay; only escapes have -1.
    if (width >= 0) out.append(piece);
  });
  return out;
}

std::string padRight(std::string_view text, int width) {
  std::string out(text);
  // The lower bound of 0 matters: a negative count would become a huge size_t.
  out.append(static_cast<size_t>(std::max(0, width - cellWidth(text))), ' ');
  return out;
}

std::string padLeft(std::string_view text, int width) {
  std::string out(static_cast<size_t>(std::max(0, width - cellWidth(text))), ' ');
  out.append(text);
  return out;
}

std::string cutToWidth(std::string_view line, int width) {
  // No positive width means no limit.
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
    // One cell is held back for the "…": "abcdefg" at width 5 keeps abcd and gives "abcd…". Once
    // set, cut stays set, so no later narrow character slips in behind the gap.
    if (!cut && cells > width - 1) cut = true;
    if (!cut) kept.append(piece);
  });
  // "abcde" at width 5 also sets cut, but its 5 cells fit, so it comes back whole.
  if (cells <= width) return std::string(line);
  // Escapes behind the cut are kept so that a colour reset there still takes effect.
  return kept + "…" + escapesAfterCut;
}

// Fills each line with as many words as fit; runs of blanks shrink to one.
std::vector<std::string> wrapWords(std::string_view text, int width) {
  if (width <= 0) return {std::string(text)};
  std::vector<std::string> lines;
  std::string line;
  int lineCells = 0;
  auto place = [&](std::string_view word) {
    int cells = cellWidth(word);
    // At width 7, "abc" and "def" share a line: 3 + 1 + 3 = 7.
    if (lineCells > 0 && lineCells + 1 + cells <= width) {
      line += ' ';
      line.append(word);
      lineCells += 1 + cells;
      return;
    }
    if (lineCells > 0) lines.push_back(std::exchange(line, {}));
    lineCells = 0;
    forEachPiece(word, [&](std::string_view piece, int pieceCells) {
      // Breaks a word wider than a line. The first test lets a character wider than the whole
      // width stand alone instead of adding an empty line before it.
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
  // Empty text still gives one empty line.
  if (lineCells > 0 || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace vorn::tui
