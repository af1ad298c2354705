#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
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

TEST(CancelOnInterruptDeathTest, ASecondSignalCanEndTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          auto ctx = Context().withCancel();
          CancelOnInterrupt watch(ctx, CancelOnInterrupt::Repeated::endsProcess);
          ::kill(::getpid(), signal);
          if (!testing::eventually([&] { return ctx.cancelled(); })) std::_Exit(2);
          ::kill(::getpid(), signal);
          // Until the watcher ends the process.
          Context().sleepFor(testing::waitLimit);
          std::_Exit(3);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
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
