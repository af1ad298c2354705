#pragma once

#include <iosfwd>

#include "projectfile/vorn_config.h"

namespace vorn::projectfile {

// Reads vorn.toml text, fills in the defaults and checks it. Text over 1 MiB
// is refused unparsed, and no more than one byte past the limit is read.
// Every error begins "vorn.toml", whatever the file is called: "read
// vorn.toml: <cause>" (a file over the limit among them), "parse vorn.toml:
// <line, column and what is wrong>", or the text of the first rule the file
// breaks. A key that nothing reads is no error but a line of warnings.
VornConfig parse(std::istream& in);

}  // namespace vorn::projectfile
