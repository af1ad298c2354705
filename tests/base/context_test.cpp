#include "base/context.h"

#include <gtest/gtest.h>

#include "support/cancel_when_blocked.h"

namespace vorn {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesDescendantsButNotDetachedOnes) {
  Context root;
  Context parent = root.withCancel();
  Context child = parent.withApproval("ap-1").withCancel();
  Context detached = child.withoutCancel();
  parent.cancel();
  EXPECT_TRUE(child.done());
  EXPECT_FALSE(root.done());
  EXPECT_FALSE(detached.done());
  EXPECT_EQ(detached.approvalId(), "ap-1");
  EXPECT_TRUE(parent.withCancel().done()) << "a context derived from a cancelled one starts cancelled";
}

TEST(Context, DeadlineIsInheritedAndTheEarlierWins) {
  Context outer = Context().withTimeout(20ms);
  Context inner = outer.withTimeout(10s);
  ASSERT_TRUE(inner.deadline().has_value());
  EXPECT_EQ(*inner.deadline(), *outer.deadline());
  EXPECT_FALSE(inner.sleepFor(5s)) << "sleep ends at the deadline";
  EXPECT_TRUE(inner.deadlineExceeded());
  EXPECT_FALSE(inner.cancelled());
}

TEST(Context, SleepWakesWhenAnotherThreadCancels) {
  Context ctx = Context().withCancel();
  testing::CancelWhenBlocked canceller(ctx);
  EXPECT_FALSE(ctx.withApproval("x").sleepFor(30s));
  EXPECT_TRUE(canceller.cancelledWhileBlocked()) << "cancelled before the sleep began";
  EXPECT_TRUE(Context().sleepFor(1ms));
}

}  // namespace
}  // namespace vorn
