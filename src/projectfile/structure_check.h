#pragma once

#include <string_view>

namespace vorn::projectfile {

// Refuses TOML text that nests deeper than 100 levels or holds more than
// 100000 parts, before the TOML library reads it: the library recurses once
// per level, and some ten thousand levels overflow the stack; and it keeps
// some hundred bytes for each part, so a 1 MiB text of short parts would
// take a hundred times its size. Looks only at the structure (the content
// of strings, comments and scalar values is skipped), so bad syntax is left
// to the library. Each part of a table header or a dotted key is a level and a
// part, and so is each array and inline table; each value is a part. Throws
// Error("line L: nested more than …") or Error("line L: more than … parts …").
void checkStructure(std::string_view text);

}  // namespace vorn::projectfile
