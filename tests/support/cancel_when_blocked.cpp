#include "support/cancel_when_blocked.h"

#include <unistd.h>

#include <fstream>
#include <string>

#include "support/eventually.h"

namespace vorn::testing {

namespace {

// Whether the thread of this process sleeps until something wakes it: the
// state "S" in its stat line, which follows the parenthesised name.
bool isBlocked(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  auto nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && line.compare(nameEnd, 3, ") S") == 0;
}

}  // namespace

CancelWhenBlocked::CancelWhenBlocked(Context ctx)
    : canceller_([this, ctx, waiter = ::gettid()] {
        sawBlocked_ = eventually([waiter] { return isBlocked(waiter); });
        ctx.cancel();
      }) {}

CancelWhenBlocked::~CancelWhenBlocked() {
  if (canceller_.joinable()) canceller_.join();
}

bool CancelWhenBlocked::cancelledWhileBlocked() {
  if (canceller_.joinable()) canceller_.join();
  return sawBlocked_;
}

}  // namespace vorn::testing
