#pragma once

#include <string_view>

namespace vorn::projectfile {

// Refuses TOML text that nests deeper than 100 levels, before the TOML
// library reads it: the library recurses once per level, and some ten
// thousand levels overflow the stack. Looks only at the structure (strings,
// comments and scalar values are skipped), so bad syntax is left to the
// library. Each part of a table header or a dotted key is a level, and so
// is each array and inline table. Throws Error("line L: nested more than …").
void checkNesting(std::string_view text);

}  // namespace vorn::projectfile
