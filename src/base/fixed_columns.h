#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorn::text {

// One line of fixed-width columns, padded as printf's "%-Ns" would pad them
// but counting code points, so a name with accents lines up with one
// without: each cell made visible and padded with spaces to its column's
// width (a longer cell is written whole and pushes the rest of the line
// along), cells two spaces apart, a line feed at the end. Cells past the
// last width are written unpadded.
std::string fixedColumns(const std::vector<size_t>& widths, const std::vector<std::string>& cells);

}  // namespace vorn::text
