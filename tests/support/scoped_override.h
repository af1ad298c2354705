#pragma once

#include <utility>

namespace vorn::testing {

// Puts a value in place of a process-wide seam (a function variable such as
// configDir or stdinIsTerminal) for its lifetime and restores the earlier
// one when it ends, so that no test leaves its stand-in to the next.
template <class T>
class ScopedOverride {
 public:
  ScopedOverride(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
  ~ScopedOverride() { variable_ = std::move(saved_); }
  ScopedOverride(const ScopedOverride&) = delete;
  ScopedOverride& operator=(const ScopedOverride&) = delete;

 private:
  T& variable_;
  T saved_;
};

}  // namespace vorn::testing
