#pragma once

#include <chrono>
#include <thread>

namespace vorn::testing {

// Waits, at most 30 seconds, until the check holds; for states that no
// event announces, looked at every 50 milliseconds.
template <class Check>
bool eventually(Check check) {
  for (int i = 0; i < 600; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return check();
}

}  // namespace vorn::testing
