#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "base/interrupt.h"

namespace vorn {
namespace {

// Waits a bounded time for the watcher to see the signal.
bool cancelledSoon(const Context& ctx) {
  for (int i = 0; i < 500 && !ctx.cancelled(); ++i) Context().sleepFor(std::chrono::milliseconds(10));
  return ctx.cancelled();
}

TEST(CancelOnInterrupt, InterruptAndTerminationCancelTheContext) {
  for (int signal : {SIGINT, SIGTERM}) {
    auto ctx = Context().withCancel();
    auto derived = ctx.withTimeout(std::chrono::minutes(1));
    {
      CancelOnInterrupt watch(ctx);
      ::kill(::getpid(), signal);
      EXPECT_TRUE(cancelledSoon(derived)) << signal;
    }
  }
}

TEST(CancelOnInterrupt, EndingItLeavesTheContextAndTheSignalMaskAsTheyWere) {
  sigset_t before, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  auto ctx = Context().withCancel();
  { CancelOnInterrupt watch(ctx); }
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_FALSE(ctx.cancelled());
  EXPECT_EQ(sigismember(&before, SIGINT), sigismember(&after, SIGINT));
  EXPECT_EQ(sigismember(&before, SIGTERM), sigismember(&after, SIGTERM));
}

}  // namespace
}  // namespace vorn
