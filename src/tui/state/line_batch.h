#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::tui {

// Lines packed one after another into one text, so that a run of them moves
// between threads as two buffers rather than one allocation per line.
class LineBatch {
 public:
  LineBatch() = default;
  LineBatch(std::initializer_list<std::string_view> lines);

  void add(std::string_view line);
  // Adds `count` lines of the other batch, from its line `first` on.
  void add(const LineBatch& other, size_t first, size_t count);
  // Empties the batch, keeping its buffers for the next lines.
  void clear();
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const;

 private:
  std::string text_;
  std::vector<size_t> ends_;  // where each line ends in text_
};

}  // namespace vorn::tui
