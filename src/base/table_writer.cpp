#include "base/table_writer.h"

#include "base/display.h"
#include "base/text.h"

namespace vorn {

namespace {
constexpr size_t kPadding = 2;
}

void TableWriter::write(std::string_view text) {
  for (auto end = text.find_first_of("\t\n"); end != std::string_view::npos; end = text.find_first_of("\t\n")) {
    cell_.append(text.substr(0, end));
    endCell();
    if (text[end] == '\n') lines_.emplace_back();
    text.remove_prefix(end + 1);
  }
  cell_.append(text);
}

void TableWriter::row(const std::vector<std::string>& cells) {
  // As write() of the visible cells joined by tabs with a line break, without
  // looking for tabs again: a visible cell holds none.
  if (cells.empty()) endCell();
  for (const auto& cell : cells) {
    cell_ += text::visible(cell);
    endCell();
  }
  lines_.emplace_back();
}

void TableWriter::endCell() {
  size_t width = text::codePointCount(cell_);
  lines_.back().push_back(Cell{std::move(cell_), width});
  cell_.clear();
}

void TableWriter::flush() {
  // A pending cell without a line break still belongs to the last line.
  if (!cell_.empty()) endCell();
  format(0, lines_.size());
  out_.flush();
  lines_.assign(1, Line{});
  widths_.clear();
}

// Lays out column after column over lines [line0, line1). A column is a
// block of consecutive lines that have a cell in it; within a block the next
// column is laid out the same way, and a line is written once all the widths
// of its blocks are known. The blocks in progress are kept on a stack of our
// own, one per column: a line may have any number of cells.
void TableWriter::format(size_t line0, size_t line1) {
  struct Block {
    size_t line0, line1;
    size_t current;  // the next line to look at
  };
  std::vector<Block> open{{line0, line1, line0}};
  while (!open.empty()) {
    Block& block = open.back();
    size_t column = widths_.size();
    while (block.current < block.line1 && column + 1 >= lines_[block.current].size()) ++block.current;
    if (block.current == block.line1) {
      writeLines(block.line0, block.line1);
      size_t end = block.line1;
      open.pop_back();
      if (open.empty()) break;
      widths_.pop_back();
      // The enclosing block goes on after the inner one; the line that ended
      // the inner one has no cell in its column and is passed over then.
      open.back().line0 = open.back().current = end;
      continue;
    }
    writeLines(block.line0, block.current);
    size_t first = block.current;
    size_t width = 0;
    size_t end = first;
    for (; end < block.line1 && column + 1 < lines_[end].size(); ++end) {
      width = std::max(width, lines_[end][column].width + kPadding);
    }
    widths_.push_back(width);
    open.push_back({first, end, first});
  }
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
