#pragma once

#include <memory>
#include <string_view>

namespace re2 {
class RE2;
}

namespace vorn {

// A fixed pattern that a whole text must match. Matching runs in linear time
// without recursion, so no input, however long, can hang or crash a check.
class Pattern {
 public:
  // The expression must be valid; an invalid one is a fault of the program.
  explicit Pattern(std::string_view expression);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  bool matches(std::string_view text) const;

 private:
  std::unique_ptr<re2::RE2> re_;
};

}  // namespace vorn
