#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Aligns tab-separated cells into columns, two blanks apart, and writes the
// result on flush. A cell is text ended by a tab; the text after a line's last
// tab is not aligned and gets no padding. A column lasts over consecutive lines
// that all have a cell in it. Cell widths count code points.
class TableWriter {
 public:
  explicit TableWriter(std::ostream& out) : out_(out) {}
  ~TableWriter() = default;
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Adds raw text holding tabs and line breaks.
  void write(std::string_view text);
  // Adds one line: the cells, each made visible (a tab or line break in a
  // value cannot add a column or a row), joined by tabs.
  void row(const std::vector<std::string>& cells);
  // Writes everything added so far and starts afresh.
  void flush();

 private:
  struct Cell {
    std::string text;
    size_t width = 0;
  };
  using Line = std::vector<Cell>;

  // Ends the pending cell on the current line.
  void endCell();
  void format(size_t line0, size_t line1);
  void writeLines(size_t line0, size_t line1);

  std::ostream& out_;
  std::vector<Line> lines_{Line{}};
  std::string cell_;
  std::vector<size_t> widths_;
};

}  // namespace vorn
