/*
 * Packs lines into one text beside a list of end offsets, so that a line starts where the one
 * before it ends and adding a run copies one stretch of text.
 */
#include "tui/state/line_batch.h"

namespace vorn::tui {

LineBatch::LineBatch(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) add(line);
}

void LineBatch::add(std::string_view line) {
  text_.append(line);
  ends_.push_back(text_.size());
}

void LineBatch::add(const LineBatch& other, size_t first, size_t count) {
  if (count == 0) return;
  size_t begin = first == 0 ? 0 : other.ends_[first - 1];
  size_t end = other.ends_[first + count - 1];
  // May wrap below zero, which adding it back undoes: with 3 bytes held and begin at 10, an end of
  // 14 becomes 7.
  size_t shift = text_.size() - begin;
  text_.append(other.text_, begin, end - begin);
  for (size_t i = first; i < first + count; ++i) ends_.push_back(other.ends_[i] + shift);
}

void LineBatch::clear() {
  text_.clear();
  ends_.clear();
}

std::string_view LineBatch::operator[](size_t i) const {
  size_t begin = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(begin, ends_[i] - begin);
}

}  // namespace vorn::tui
