#include "base/context.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "base/process.h"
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

// A step that turns failures into a warning or a default calls it in its
// catch block: once the context the step was given has ended, what it caught
// goes on as a stop; before, it stays the step's, and so does the end of a
// time limit the step set itself.
TEST(RethrowIfStopped, LetsOnlyTheEndOfTheGivenContextPass) {
  Context cancelled = Context().withCancel();
  cancelled.cancel();
  Context running = Context().withCancel();
  Context ownLimit = running.withTimeout(0s);
  struct Case {
    const char* name;
    Context given;
    std::function<void()> fail;
    std::string passes;  // empty: left to the step
  } cases[] = {
      {"a stop in a wrapped step", cancelled,
       [&] { withStep("list deployments", [&] { throw contextError(cancelled); }); },
       "list deployments: context canceled"},
      {"a program stopped", cancelled, [&] { throw process::StoppedError(contextError(cancelled), {}); },
       "context canceled"},
      {"another failure after the stop", cancelled, [] { throw Error("server returned HTTP 503"); },
       "context canceled"},
      {"no Error at all after the stop", cancelled, [] { throw std::runtime_error("bad state"); },
       "context canceled"},
      {"the given context's deadline", ownLimit, [&] { throw contextError(ownLimit); }, "context deadline exceeded"},
      {"a failure while the context runs", running, [] { throw Error("server returned HTTP 503"); }, ""},
      {"the step's own time limit", running, [&] { throw contextError(ownLimit); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      try {
        c.fail();
      } catch (...) {
        rethrowIfStopped(c.given);
      }
      EXPECT_EQ(c.passes, "") << "left to the step";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.passes);
      EXPECT_NE(findError<ContextError>(e), nullptr) << "passes as a stop";
    }
  }
}

}  // namespace
}  // namespace vorn
