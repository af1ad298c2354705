// vorn.toml as `validate` and `deploy` read it: decoding, defaults and
// checks. And the structure scan held against the TOML library: a text that
// the library reads is refused only when it truly nests too deep.

#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz/fuzz_target.h"
#include "projectfile/parse.h"
#include "projectfile/structure_check.h"
#include "projectfile/toml_library.h"

namespace {

// The scan's bound.
constexpr size_t kMaxNesting = 100;
// Texts the library reads however they nest, without running out of stack;
// they are far too short to hold the scan's bound of parts.
constexpr size_t kMaxLibraryBytes = 8 << 10;

// How deep the scan counts what node holds, for a node at level: a level
// for each key part and each array entry, one more for an inline table.
// This may count more than the scan, never less: [[a.b]] after [[a]] is
// three levels to the scan, four here (a, its last entry, b, b's entry).
size_t scanDepth(const toml::node& node, size_t level) {
  size_t deepest = level;
  if (const toml::array* array = node.as_array()) {
    deepest = level + 1;
    for (const toml::node& entry : *array) deepest = std::max(deepest, scanDepth(entry, level + 1));
  } else if (const toml::table* table = node.as_table()) {
    const size_t inner = table->is_inline() ? level + 1 : level;
    deepest = inner;
    for (const auto& [key, value] : *table) deepest = std::max(deepest, scanDepth(value, inner + 1));
  }
  return deepest;
}

void checkScanRefusal(std::string_view text) {
  if (text.size() > kMaxLibraryBytes) return;
  try {
    vorn::projectfile::checkStructure(text);
    return;
  } catch (const vorn::Error&) {
  }
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error&) {
    return;
  } catch (const vorn::projectfile::TomlCheckFailed&) {
    return;
  }
  if (scanDepth(root, 0) <= kMaxNesting) vorn::fuzz::broken("the structure scan refused a text the library reads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = vorn::fuzz::text(data, size);
  std::istringstream in{std::string(text)};
  vorn::fuzz::refusalAllowed([&] { vorn::projectfile::parse(in); });
  checkScanRefusal(text);
  return 0;
}
