#pragma once

#include <string_view>

namespace vorn::projectfile {

// Refuses TOML text that nests deeper than 100 levels or holds more than
// 100000 parts, before the TOML library reads it: the library recurses once
// per level, and some ten thousand levels overflow the stack; and it keeps
// some hundred bytes for each part, so a 1 MiB text of short parts would
// take a hundred times its size. Reads keys, strings of all four kinds,
// dates, times and comments as TOML 1.0 and the library do, so that only a
// file truly too deep or too large is refused, but looks only at the
// structure: bad syntax is left to the library. Each part of a table header
// or a dotted key is a level and a part, and so is each array and inline
// table; each value is a part. Throws Error("line L: nested more than …") or
// Error("line L: more than … parts …").
void checkStructure(std::string_view text);

}  // namespace vorn::projectfile
