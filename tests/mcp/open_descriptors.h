#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace vorn::testing {

// How many descriptors the test process has open.
inline size_t openDescriptors() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
}

}  // namespace vorn::testing
