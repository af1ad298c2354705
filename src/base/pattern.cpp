/*
 * Compiles the expression once with RE2 and tests whole texts against it.
 */
#include "base/pattern.h"

#include <re2/re2.h>

namespace vorn {

Pattern::Pattern(std::string_view expression) : re_(std::make_unique<re2::RE2>(expression)) {}

// Defined here because unique_ptr needs the complete RE2 type to delete it.
Pattern::~Pattern() = default;

bool Pattern::matches(std::string_view text) const { return re2::RE2::FullMatch(text, *re_); }

}  // namespace vorn
