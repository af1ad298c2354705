#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "base/interrupt.h"
#include "support/eventually.h"

namespace vorn {
namespace {

TEST(CancelOnInterrupt, InterruptTerminationAndHangUpCancelTheContext) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    auto ctx = Context().withCancel();
    auto derived = ctx.withTimeout(std::chrono::minutes(1));
    {
      CancelOnInterrupt watch(ctx);
      ::kill(::getpid(), signal);
      EXPECT_TRUE(testing::eventually([&] { return derived.cancelled(); })) << signal;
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
  EXPECT_EQ(sigismember(&before, SIGHUP), sigismember(&after, SIGHUP));
}

}  // namespace
}  // namespace vorn
