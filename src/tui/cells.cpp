#include "tui/cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <functional>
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

// Visits the text in pieces: each escape sequence whole (width -1) and each
// character with its width in cells; bytes that are no UTF-8 take one cell.
void forEachPiece(std::string_view text, const std::function<void(std::string_view piece, int width)>& visit) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\x1b') {
      size_t n = escapeLength(text.substr(i));
      visit(text.substr(i, n), -1);
      i += n;
      continue;
    }
    utf8proc_int32_t c = -1;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                          static_cast<utf8proc_ssize_t>(text.size() - i), &c);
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
  if (width <= 0 || cellWidth(line) <= width) return std::string(line);
  std::string out;
  int used = 0;
  bool cut = false;
  forEachPiece(line, [&](std::string_view piece, int cells) {
    if (cells < 0) {
      out.append(piece);
      return;
    }
    if (cut) return;
    if (used + cells > width - 1) {
      out.append("…");
      cut = true;
      return;
    }
    out.append(piece);
    used += cells;
  });
  return out;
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
