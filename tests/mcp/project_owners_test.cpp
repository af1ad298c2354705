/*
 * Drives ProjectOwners with a made-up platform, a starter that only queues and a clock set by
 * hand, so no thread or real wait is involved. A find for an unknown token queues a look-up and
 * returns nothing; runStarted() runs it, and a later find reads the answer. The tests follow that
 * cycle through expiry, failure, a refused start and a cancelled context.
 */
#include "mcp/project_owners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Clock = ProjectOwners::Clock;

// A stand-in platform whose listing gives the organisation o1 for "shop",
// reaches no organisation's project for "bare", fails for "failing" and
// throws for "broken"; look-ups run when the test runs what was started,
// and a start is refused while the test says so.
class ProjectOwnersTest : public ::testing::Test {
 protected:
  ProjectOwnersTest()
      : owners_(
            [this](const Context& ctx, const std::string& token) -> std::optional<std::string> {
              looked_.push_back(token);
              deadline_ = ctx.deadline();
              if (token == "broken") throw Error("the stand-in broke");
              if (token == "shop") return "o1";
              if (token == "bare") return "";
              return std::nullopt;
            },
            [this](std::function<void()> lookUp) {
              if (!canStart_) return false;
              started_.push_back(std::move(lookUp));
              return true;
            },
            lookups_, [this] { return now_; }, {}) {}

  void runStarted() {
    // The queue is emptied before the look-ups run, so one that queued another would not disturb
    // the loop, and a later check of started_ sees only new ones.
    for (auto& lookUp : std::exchange(started_, {})) lookUp();
  }
  long lookUpsOf(const std::string& token) const { return std::count(looked_.begin(), looked_.end(), token); }

  Clock::time_point now_ = Clock::time_point{} + 1000s;
  bool canStart_ = true;
  std::vector<std::function<void()>> started_;
  std::vector<std::string> looked_;
  std::optional<Clock::time_point> deadline_;
  Context lookups_ = Context().withCancel();
  // Declared last because members are built in order: its constructor is handed lookups_ and
  // functions that use the members above.
  ProjectOwners owners_;
};

TEST_F(ProjectOwnersTest, FindsTheOrganisationApartAndRemembersItForAMinute) {
  struct Case {
    std::string token;
    std::string org;
  } cases[] = {{"shop", "o1"}, {"bare", ""}};
  const Clock::time_point start = now_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // The case before left the clock a minute on.
    now_ = start;
    EXPECT_EQ(owners_.find(c.token), std::nullopt) << "unknown until looked up";
    // The first look-up is still queued, so this find must not start a second.
    EXPECT_EQ(owners_.find(c.token), std::nullopt);
    ASSERT_EQ(started_.size(), 1u) << "one look-up at a time for each token";
    runStarted();
    ASSERT_TRUE(deadline_) << "a look-up has a time limit";
    // The answer came at start, so 59 seconds later it still holds, and at 60 it is gone.
    for (auto later : {0s, 59s}) {
      now_ = start + later;
      EXPECT_EQ(owners_.find(c.token), c.org);
    }
    EXPECT_TRUE(started_.empty());
    now_ = start + 60s;
    EXPECT_EQ(owners_.find(c.token), std::nullopt) << "looked up again after a minute";
    runStarted();
    EXPECT_EQ(lookUpsOf(c.token), 2);
  }
}

TEST_F(ProjectOwnersTest, WhatALookUpThatFailedOrNeverStartedSaidIsNotRemembered) {
  for (const char* token : {"failing", "broken"}) {
    SCOPED_TRACE(token);
    owners_.find(token);
    runStarted();
    // This find does two things: it shows that nothing was remembered, and it queues the fresh
    // look-up counted below.
    EXPECT_EQ(owners_.find(token), std::nullopt);
    EXPECT_EQ(started_.size(), 1u) << "looked up again by the next request";
    runStarted();
  }
  canStart_ = false;
  EXPECT_EQ(owners_.find("shop"), std::nullopt);
  canStart_ = true;
  // Had the refused start left the token marked as being looked up, this find would queue nothing
  // and the last one would stay unknown.
  EXPECT_EQ(owners_.find("shop"), std::nullopt);
  runStarted();
  EXPECT_EQ(owners_.find("shop"), "o1") << "the start that failed left no look-up behind";
}

TEST_F(ProjectOwnersTest, LooksNothingUpOnceItsContextHasEnded) {
  lookups_.cancel();
  EXPECT_EQ(owners_.find("shop"), std::nullopt);
  EXPECT_TRUE(started_.empty());
}

}  // namespace
}  // namespace vorn::mcp
