#include "mcp/bearer_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Clock = BearerChecks::Clock;

std::string hex(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) text += "0123456789abcdef"[c >> 4], text += "0123456789abcdef"[c & 15];
  return text;
}

TEST(TokenDigest, IsTheSha256OfTheToken) {
  EXPECT_EQ(hex(tokenDigest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(tokenDigest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A stand-in platform that accepts "good", cannot say for "unsure", throws
// for "broken" and refuses any other token, counting the checks of each;
// and a clock the test moves. Checks run when the test lets them, or at
// once.
class BearerChecksTest : public ::testing::Test {
 protected:
  explicit BearerChecksTest(BearerChecks::Rules rules = {})
      : checks_(
            [this](const Context& ctx, const std::string& token) {
              ++checked_[token];
              lastDeadline_ = ctx.deadline();
              if (token == "broken") throw Error("the stand-in broke");
              if (token == "good") return BearerStanding::accepted;
              return token == "unsure" ? BearerStanding::unknown : BearerStanding::refused;
            },
            [this](std::function<void()> check) {
              if (!canStart_) return false;
              if (!deferred_) {
                check();
              } else {
                started_.push_back(std::move(check));
              }
              return true;
            },
            checkContext_, rules) {}

  // The standing the ask gave, when it gave one by now.
  std::optional<BearerStanding> ask(const std::string& token) {
    auto answer = std::make_shared<std::optional<BearerStanding>>();
    checks_.ask(token, now_, [answer](BearerStanding standing) { *answer = standing; });
    answers_.push_back(answer);
    return *answer;
  }

  Clock::time_point now_ = Clock::time_point{} + 1000s;
  Context checkContext_ = Context().withCancel();
  bool canStart_ = true;
  bool deferred_ = false;
  std::vector<std::function<void()>> started_;
  std::vector<std::shared_ptr<std::optional<BearerStanding>>> answers_;
  std::map<std::string, int> checked_;
  std::optional<Clock::time_point> lastDeadline_;
  BearerChecks checks_;
};

TEST_F(BearerChecksTest, RemembersWhatThePlatformSaidForAMinuteButNotThatItCouldNotSay) {
  struct Case {
    std::string token;
    BearerStanding standing;
    int checksWithinAMinute;
  } cases[] = {
      {"good", BearerStanding::accepted, 1},
      {"bad", BearerStanding::refused, 1},
      {"unsure", BearerStanding::unknown, 3},
      {"broken", BearerStanding::unknown, 3},
  };
  const Clock::time_point start = now_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    now_ = start;
    for (auto later : {0s, 30s, 59s}) {
      now_ = start + later;
      EXPECT_EQ(ask(c.token), c.standing);
    }
    EXPECT_EQ(checked_[c.token], c.checksWithinAMinute);
    ASSERT_TRUE(lastDeadline_) << "a check has a time limit";
    now_ = start + 60s;
    EXPECT_EQ(ask(c.token), c.standing);
    EXPECT_EQ(checked_[c.token], c.checksWithinAMinute + 1) << "checked again after a minute";
  }
}

TEST_F(BearerChecksTest, ChecksEachTokenOnceWhileOthersAskForItToo) {
  deferred_ = true;
  EXPECT_EQ(ask("good"), std::nullopt);
  EXPECT_EQ(ask("good"), std::nullopt);
  EXPECT_EQ(ask("bad"), std::nullopt);
  ASSERT_EQ(started_.size(), 2u) << "one check for each token";

  for (auto& check : started_) check();
  EXPECT_EQ(*answers_[0], BearerStanding::accepted);
  EXPECT_EQ(*answers_[1], BearerStanding::accepted);
  EXPECT_EQ(*answers_[2], BearerStanding::refused);
  EXPECT_EQ(checked_, (std::map<std::string, int>{{"bad", 1}, {"good", 1}}));
}

TEST_F(BearerChecksTest, AnswersUnknownAtOnceWhenNoCheckCanStart) {
  canStart_ = false;
  EXPECT_EQ(ask("good"), BearerStanding::unknown);
  canStart_ = true;
  EXPECT_EQ(ask("good"), BearerStanding::accepted) << "the failed start was not remembered";
}

TEST_F(BearerChecksTest, AChecksContextEndsWithTheOneItDerivesFrom) {
  std::optional<bool> ended;
  auto check = [&](const Context& ctx, const std::string&) {
    ended = ctx.done();
    return BearerStanding::unknown;
  };
  auto later = [this](std::function<void()> work) {
    started_.push_back(std::move(work));
    return true;
  };
  BearerChecks checks(check, later, checkContext_, {});
  checks.ask("good", now_, [](BearerStanding) {});
  checkContext_.cancel();
  started_.at(0)();
  EXPECT_EQ(ended, true);
}

class FewBearerChecks : public BearerChecksTest {
 protected:
  FewBearerChecks() : BearerChecksTest({.mostRemembered = 2}) {}
};

TEST_F(FewBearerChecks, ForgetsTheOldestAnswersPastTheMostItKeeps) {
  for (const char* token : {"a", "b", "c"}) ask(token);
  for (const char* token : {"c", "b", "a"}) ask(token);
  EXPECT_EQ(checked_, (std::map<std::string, int>{{"a", 2}, {"b", 1}, {"c", 1}}));
}

}  // namespace
}  // namespace vorn::mcp
