#pragma once

// What the fuzz targets share: the entry that libFuzzer (or the replay main)
// calls with one input, and the outcomes of a parse that are no finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace vorn::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Runs one parse. Refusing the input with an Error is an answer; any other
// exception escapes, ends the run and so counts as a finding.
template <class Parse>
void refusalAllowed(Parse&& parse) {
  try {
    parse();
  } catch (const Error&) {
  }
}

// Ends the run as a finding: a promise of the code under test did not hold.
[[noreturn]] inline void broken(std::string_view promise) {
  std::fprintf(stderr, "broken promise: %.*s\n", static_cast<int>(promise.size()), promise.data());
  std::abort();
}

}  // namespace vorn::fuzz
