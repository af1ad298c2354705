#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vorn::session {

// The items a typed text names, by the first rule that names any: an exact
// id over the whole list, then an exact name, then a name equal to it
// ignoring case (Unicode case folding). An empty text names nothing, so it
// cannot pick an item whose name is empty. The caller refuses more than one
// match rather than act on whichever the platform listed first.
template <class T>
std::vector<const T*> namedBy(const std::vector<T>& items, std::string_view text, std::string T::*id,
                              std::string T::*name) {
  std::vector<const T*> found;
  if (text.empty()) return found;
  auto collect = [&](auto matches) {
    for (const auto& item : items) {
      if (matches(item)) found.push_back(&item);
    }
    return !found.empty();
  };
  if (collect([&](const T& item) { return item.*id == text; })) return found;
  if (collect([&](const T& item) { return item.*name == text; })) return found;
  std::string folded = text::caseFold(text);
  collect([&](const T& item) { return text::caseFold(item.*name) == folded; });
  return found;
}

}  // namespace vorn::session
