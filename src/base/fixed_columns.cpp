/*
 * Builds one padded text line cell by cell, measuring each cell only after visible() has rewritten
 * it.
 */
#include "base/fixed_columns.h"

#include "base/display.h"
#include "base/text.h"

namespace vorn::text {

std::string fixedColumns(const std::vector<size_t>& widths, const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += "  ";
    std::string cell = visible(cells[i]);
    size_t length = codePointCount(cell);
    line += cell;
    // A 3-code-point cell under width 5 gets two spaces; the length test keeps the unsigned
    // subtraction from wrapping.
    if (i < widths.size() && length < widths[i]) line.append(widths[i] - length, ' ');
  }
  line += '\n';
  return line;
}

}  // namespace vorn::text
