#pragma once

#include <chrono>
#include <functional>

namespace vorn::testing {

// How long a test waits for something it expects: generous, so that a
// loaded two-core machine still gets there. Only a failing test waits this
// long.
inline constexpr std::chrono::milliseconds waitLimit = std::chrono::seconds(60);

// Checks the condition, with a short back-off between checks, until it
// holds or the bound has passed; gives its last answer.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound = waitLimit);

}  // namespace vorn::testing
