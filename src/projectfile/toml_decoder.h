#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "projectfile/vorn_config.h"

namespace vorn::projectfile {

// A key of the file that no field of the records reads, by its key parts
// ({"app", "size"}). Array entries are not indexed.
using KeyPath = std::vector<std::string>;

struct DecodedFile {
  VornConfig config;  // warnings left empty
  // The outermost unknown keys in file order; nothing below an unknown key
  // is reported again.
  std::vector<KeyPath> unknownKeys;
};

// Decodes TOML 1.0 text into the records, skipping keys that match no field.
// Throws Error("line L, column C: ...") on bad syntax or a value of the wrong
// type for its field; the text names the key. Throws checkStructure's error
// for text nested too deep or of too many parts.
DecodedFile decodeToml(std::string_view text);

}  // namespace vorn::projectfile
