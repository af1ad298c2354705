#include "base/table_writer.h"

#include "base/display.h"
#include "base/text.h"

namespace vorn {

namespace {
constexpr size_t kPadding = 2;
}

void TableWriter::write(std::string_view text) {
  for (char c : text) {
    if (c == '\t' || c == '\n') {
      Cell cell{cell_, text::codePointCount(cell_)};
      lines_.back().push_back(std::move(cell));
      cell_.clear();
      if (c == '\n') lines_.emplace_back();
    } else {
      cell_ += c;
    }
  }
}

void TableWriter::row(const std::vector<std::string>& cells) {
  std::vector<std::string> shown;
  shown.reserve(cells.size());
  for (const auto& cell : cells) shown.push_back(text::visible(cell));
  std::string line = text::join(shown, "\t");
  line += '\n';
  write(line);
}

void TableWriter::flush() {
  // A pending cell without a line break still belongs to the last line.
  if (!cell_.empty()) {
    lines_.back().push_back(Cell{cell_, text::codePointCount(cell_)});
    cell_.clear();
  }
  format(0, lines_.size());
  out_.flush();
  lines_.assign(1, Line{});
  widths_.clear();
}

// Lays out the column widths_.size() over lines [line0, line1), recursing for
// the columns to its right, and writes each line once all its widths are known.
void TableWriter::format(size_t line0, size_t line1) {
  size_t column = widths_.size();
  for (size_t current = line0; current < line1; ++current) {
    if (column + 1 >= lines_[current].size()) continue;
    writeLines(line0, current);
    line0 = current;
    size_t width = 0;
    for (; current < line1; ++current) {
      const Line& line = lines_[current];
      if (column + 1 >= line.size()) break;
      width = std::max(width, line[column].width + kPadding);
    }
    widths_.push_back(width);
    format(line0, current);
    widths_.pop_back();
    line0 = current;
    // The line that ended the block has no cell in this column; the loop's
    // increment passes over it.
  }
  writeLines(line0, line1);
}

void TableWriter::writeLines(size_t line0, size_t line1) {
  for (size_t i = line0; i < line1; ++i) {
    const Line& line = lines_[i];
    for (size_t j = 0; j < line.size(); ++j) {
      out_ << line[j].text;
      if (j < widths_.size()) out_ << std::string(widths_[j] - line[j].width, ' ');
    }
    // The line after the last line break is open: it has no line break yet.
    if (i + 1 < lines_.size()) out_ << '\n';
  }
}

}  // namespace vorn
