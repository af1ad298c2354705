#include "support/eventually.h"

#include <algorithm>
#include <thread>

namespace vorn::testing {

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  using namespace std::chrono_literals;
  auto until = std::chrono::steady_clock::now() + bound;
  // Starts short, so that what is nearly there is seen at once, and grows
  // so that a long wait does not keep a busy machine busier.
  std::chrono::milliseconds pause = 1ms;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return condition();
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace vorn::testing
