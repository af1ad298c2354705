#include "mcp/bearer_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "mcp/call_threads.h"
#include "support/eventually.h"

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using Clock = BearerChecks::Clock;
using vorn::testing::eventually;

constexpr const char* kPeer = "192.0.2.1";
constexpr const char* kCrowd = "198.51.100.7";

std::string hex(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) text += "0123456789abcdef"[c >> 4], text += "0123456789abcdef"[c & 15];
  return text;
}

TEST(TokenDigest, IsTheSha256OfTheToken) {
  EXPECT_EQ(hex(tokenDigest("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(tokenDigest("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// A stand-in platform that accepts "good" for the organisation o1 and
// "scoped" naming none, cannot say for "unsure", throws for "broken", takes
// the whole check time-out for "slow" and all but half a second of it for
// "late" (on the clock the test moves) and refuses any other token, noting
// each check in order and whether its context had ended when it answered;
// a check whose context has ended says nothing, as a transfer cut short.
// Checks run when the test runs what was started, or at once; the test may
// act while a check runs, and as a start is asked for.
class BearerChecksTest : public ::testing::Test {
 protected:
  explicit BearerChecksTest(BearerChecks::Rules rules = {})
      : checks_(platform(), [this](std::function<void()> run) { return start(std::move(run)); }, checkContext_,
                clock(), rules) {}

  BearerCheck platform() {
    return [this](const Context& ctx, const std::string& token) -> BearerVerdict {
      {
        std::lock_guard lock(mutex_);
        checked_.push_back(token);
        lastDeadline_ = ctx.deadline();
      }
      if (duringCheck_) std::exchange(duringCheck_, nullptr)();
      endedWhenAnswered_ = ctx.done();
      if (ctx.done()) return BearerStanding::unknown;
      if (token == "broken") throw Error("the stand-in broke");
      if (token == "slow") now_ = now_.load() + BearerChecks::Rules().checkTimeout;
      if (token == "late") now_ = now_.load() + BearerChecks::Rules().checkTimeout - 500ms;
      if (token == "good") return {BearerStanding::accepted, "o1"};
      if (token == "scoped") return BearerStanding::accepted;
      return token == "unsure" ? BearerStanding::unknown : BearerStanding::refused;
    };
  }
  BearerChecks::Now clock() {
    return [this] {
      if (clockThrows_) throw std::bad_alloc();
      return now_.load();
    };
  }

  bool start(std::function<void()> run) {
    if (onStart_) std::exchange(onStart_, nullptr)();
    if (!canStart_) return false;
    if (!deferred_) {
      run();
    } else {
      started_.push_back(std::move(run));
    }
    return true;
  }
  // Runs each run started so far, and those they start, in order.
  void runStarted() {
    for (size_t i = 0; i < started_.size(); ++i) {
      // Taken out first: a run that starts another may move the others. One
      // run before is left out.
      std::function<void()> run = std::exchange(started_[i], nullptr);
      if (run) run();
    }
  }

  // The verdict the ask gave, when it gave one by now.
  std::optional<BearerVerdict> ask(const std::string& token, const std::string& peer = kPeer) {
    auto answer = std::make_shared<std::optional<BearerVerdict>>();
    lastAsk_ = checks_.ask(token, peer, [answer](const BearerVerdict& verdict) { *answer = verdict; });
    answers_.push_back(answer);
    return *answer;
  }
  std::vector<std::optional<BearerVerdict>> answers() const {
    std::vector<std::optional<BearerVerdict>> given;
    for (const auto& answer : answers_) given.push_back(*answer);
    return given;
  }
  long checksOf(const std::string& token) {
    std::lock_guard lock(mutex_);
    return std::count(checked_.begin(), checked_.end(), token);
  }

  std::atomic<Clock::time_point> now_{Clock::time_point{} + 1000s};
  std::atomic<bool> clockThrows_{false};
  std::function<void()> duringCheck_;
  std::function<void()> onStart_;
  std::optional<bool> endedWhenAnswered_;
  BearerChecks::Ask lastAsk_;
  Context checkContext_ = Context().withCancel();
  bool canStart_ = true;
  bool deferred_ = false;
  std::vector<std::function<void()>> started_;
  std::vector<std::shared_ptr<std::optional<BearerVerdict>>> answers_;
  std::mutex mutex_;
  std::vector<std::string> checked_;
  std::optional<Clock::time_point> lastDeadline_;
  BearerChecks checks_;
};

const BearerVerdict kGood{BearerStanding::accepted, "o1"};
const BearerVerdict kRefused = BearerStanding::refused;
const BearerVerdict kUnknown = BearerStanding::unknown;

TEST_F(BearerChecksTest, RemembersWhatThePlatformSaidForAMinuteButNotThatItCouldNotSay) {
  struct Case {
    std::string token;
    BearerVerdict verdict;
    int checksWithinAMinute;
  } cases[] = {
      {"good", kGood, 1},
      {"scoped", BearerStanding::accepted, 1},
      {"bad", kRefused, 1},
      {"unsure", kUnknown, 3},
      {"broken", kUnknown, 3},
  };
  const Clock::time_point start = now_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    for (auto later : {0s, 30s, 59s}) {
      now_ = start + later;
      EXPECT_EQ(ask(c.token), c.verdict);
    }
    EXPECT_EQ(checksOf(c.token), c.checksWithinAMinute);
    ASSERT_TRUE(lastDeadline_) << "a check has a time limit";
    now_ = start + 60s;
    EXPECT_EQ(ask(c.token), c.verdict);
    EXPECT_EQ(checksOf(c.token), c.checksWithinAMinute + 1) << "checked again after a minute";
  }
}

TEST_F(BearerChecksTest, ChecksEachTokenOnceWhileOthersAskForItToo) {
  deferred_ = true;
  EXPECT_EQ(ask("good"), std::nullopt);
  EXPECT_EQ(ask("good", kCrowd), std::nullopt);
  EXPECT_EQ(ask("bad"), std::nullopt);
  ASSERT_EQ(started_.size(), 2u) << "one check for each token";

  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kGood, kGood, kRefused}));
  EXPECT_EQ(checked_, (std::vector<std::string>{"good", "bad"}));
}

TEST_F(BearerChecksTest, AnswersUnknownAtOnceWhenACheckCanNeitherStartNorWait) {
  canStart_ = false;
  EXPECT_EQ(ask("good"), kUnknown);
  canStart_ = true;
  EXPECT_EQ(ask("good"), kGood) << "the failed start was not remembered";
  EXPECT_EQ(checksOf("good"), 1);
}

TEST_F(BearerChecksTest, ACheckThatCannotStartWhileAnotherRunsWaitsForThatOnesThread) {
  deferred_ = true;
  EXPECT_EQ(ask("bad"), std::nullopt);
  duringCheck_ = [this] {
    canStart_ = false;
    EXPECT_EQ(ask("good"), std::nullopt) << "waits for the thread that runs";
  };
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kRefused, kGood}));
}

TEST_F(BearerChecksTest, TwoStartsThatFailTogetherLeaveNoTurnBehind) {
  canStart_ = false;
  // The second is asked for while the first's start is under way, and
  // fails first, the first still counted as running.
  onStart_ = [this] { ask("bad", kCrowd); };
  EXPECT_EQ(ask("good"), kUnknown);
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kUnknown, kUnknown})) << "both answered at once";
  canStart_ = true;
  EXPECT_EQ(ask("bad", kCrowd), kRefused) << "nothing was left in line";
  EXPECT_EQ(checked_, (std::vector<std::string>{"bad"}));
}

TEST_F(BearerChecksTest, AnAskWithdrawnByOneAskerStillAnswersTheOthers) {
  deferred_ = true;
  ask("good");
  BearerChecks::Ask first = lastAsk_;
  ask("good", kCrowd);
  checks_.withdraw(first);
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{std::nullopt, kGood}));
}

TEST_F(BearerChecksTest, AWithdrawalSaysWhetherItTookTheAskBack) {
  deferred_ = true;
  ask("good");
  BearerChecks::Ask waiting = lastAsk_;
  ask("good", kCrowd);
  BearerChecks::Ask stays = lastAsk_;
  EXPECT_TRUE(checks_.withdraw(waiting)) << "before its check answered";
  EXPECT_FALSE(checks_.withdraw(waiting)) << "a second time";
  std::optional<bool> whileAnswered;
  BearerChecks::Ask answering;
  answering = checks_.ask("good", kPeer, [&](const BearerVerdict&) { whileAnswered = checks_.withdraw(answering); });
  runStarted();
  EXPECT_EQ(whileAnswered, false) << "while its answer is handed out";
  EXPECT_FALSE(checks_.withdraw(stays)) << "once answered";
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{std::nullopt, kGood}));

  deferred_ = false;
  EXPECT_EQ(ask("good"), kGood);
  EXPECT_FALSE(lastAsk_) << "one answered at once leaves nothing to take back";
  EXPECT_FALSE(checks_.withdraw(lastAsk_));
}

TEST_F(BearerChecksTest, ACheckItsAskersLeftAnswersThoseWhoAskWhileItRuns) {
  struct Case {
    const char* name;
    bool whileThePlatformIsAsked;  // else before its thread asks
  } cases[] = {
      {"while the platform is asked", true},
      {"before its thread asked", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deferred_ = true;
    const std::string token = "good";
    long before = checksOf(token);
    size_t answered = answers_.size();
    ask(token);
    auto leaveAndComeAgain = [this, token, left = lastAsk_] {
      EXPECT_TRUE(checks_.withdraw(left));
      EXPECT_EQ(ask(token, kCrowd), std::nullopt) << "waits for the check under way";
    };
    if (c.whileThePlatformIsAsked) {
      duringCheck_ = leaveAndComeAgain;
    } else {
      leaveAndComeAgain();
    }
    runStarted();
    started_.clear();
    EXPECT_EQ(endedWhenAnswered_, false) << "never cut short";
    EXPECT_EQ(answers_.size(), answered + 2);
    EXPECT_EQ(*answers_[answered], std::nullopt) << "the one who left";
    EXPECT_EQ(*answers_[answered + 1], kGood) << "the newcomer";
    EXPECT_EQ(checksOf(token) - before, 1);
    now_ = now_.load() + 60s;  // the next case checks afresh
  }
}

TEST_F(BearerChecksTest, ACheckThatRunsForNoOneEndsAndIsRememberedAndOneStartedForNoOneNeverAsks) {
  deferred_ = true;
  ask("good");
  duringCheck_ = [this, asked = lastAsk_] { checks_.withdraw(asked); };
  runStarted();
  EXPECT_EQ(endedWhenAnswered_, false) << "its context went on as its asker left";
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{std::nullopt}));
  EXPECT_EQ(ask("good"), kGood) << "its verdict, remembered";
  EXPECT_EQ(checksOf("good"), 1);

  ask("bad");
  checks_.withdraw(lastAsk_);
  runStarted();
  EXPECT_EQ(checked_, (std::vector<std::string>{"good"})) << "the platform was not asked about the other";
  ask("bad");
  runStarted();
  EXPECT_EQ(answers().back(), kRefused) << "one who asks later, by a check of its own";
}

TEST_F(BearerChecksTest, AHandOutThatThrowsGoesNoFurther) {
  deferred_ = true;
  checks_.ask("good", kPeer, [](const BearerVerdict&) { throw std::bad_alloc(); });
  ask("good", kCrowd);
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kGood}));
  EXPECT_EQ(ask("bad"), std::nullopt);
  runStarted();
  EXPECT_EQ(answers().back(), kRefused) << "the checks go on";
}

TEST_F(BearerChecksTest, AChecksContextEndsWithTheOneItDerivesFrom) {
  std::optional<bool> ended;
  auto check = [&](const Context& ctx, const std::string&) {
    checkContext_.cancel();
    ended = ctx.done();
    return BearerStanding::unknown;
  };
  auto atOnce = [](std::function<void()> run) {
    run();
    return true;
  };
  BearerChecks checks(check, atOnce, checkContext_, clock(), {});
  checks.ask("good", kPeer, [](const BearerVerdict&) {});
  EXPECT_EQ(ended, true);
}

class OneBearerCheckAtATime : public BearerChecksTest {
 protected:
  OneBearerCheckAtATime() : BearerChecksTest({.mostRunning = 1, .turns = {.waitingPerPeer = 2, .waiting = 3}}) {
    deferred_ = true;
  }
};

TEST_F(OneBearerCheckAtATime, ATurnIsTakenByTheThreadOfTheCheckThatEnds) {
  EXPECT_EQ(ask("bad"), std::nullopt);
  EXPECT_EQ(ask("good"), std::nullopt);
  ASSERT_EQ(started_.size(), 1u);

  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kRefused, kGood}));
  EXPECT_EQ(started_.size(), 1u) << "no other thread was started";
}

TEST_F(OneBearerCheckAtATime, PeersTakeTurns) {
  for (const char* token : {"a1", "a2", "a3"}) ask(token, kCrowd);
  ask("b1", kPeer);
  runStarted();
  EXPECT_EQ(checked_, (std::vector<std::string>{"a1", "a2", "b1", "a3"}));
}

TEST_F(OneBearerCheckAtATime, ATurnWhoseTimeIsUpBeforeItComesIsUnknownAndNeverAsked) {
  ask("slow");
  ask("good");
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kRefused, kUnknown}));
  EXPECT_EQ(checked_, (std::vector<std::string>{"slow"}));

  deferred_ = false;
  EXPECT_EQ(ask("good"), kGood) << "an unknown was not remembered";
}

TEST_F(OneBearerCheckAtATime, ATurnWithTooLittleOfItsTimeLeftIsUnknownAndNeverAsked) {
  ask("late");
  ask("good");
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kRefused, kUnknown}));
  EXPECT_EQ(checked_, (std::vector<std::string>{"late"}));
}

TEST_F(OneBearerCheckAtATime, AWithdrawnTurnLeavesTheLineUnaskedAndFreesItsPlace) {
  EXPECT_EQ(ask("running"), std::nullopt);
  EXPECT_EQ(ask("a1", kCrowd), std::nullopt);
  checks_.withdraw(lastAsk_);
  EXPECT_EQ(ask("a2", kCrowd), std::nullopt);
  EXPECT_EQ(ask("a3", kCrowd), std::nullopt) << "the place of the withdrawn turn is free";
  runStarted();
  EXPECT_EQ(checked_, (std::vector<std::string>{"running", "a2", "a3"}));
  EXPECT_EQ(answers()[1], std::nullopt);
}

TEST_F(OneBearerCheckAtATime, AFailedStartWithTurnsInLineAndNoThreadLeavesNoneOfThemBehind) {
  canStart_ = false;
  onStart_ = [this] { EXPECT_EQ(ask("bad", kCrowd), std::nullopt) << "in line behind the one starting"; };
  EXPECT_EQ(ask("good"), kUnknown);
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kUnknown, kUnknown}));
}

TEST_F(OneBearerCheckAtATime, AThreadWhoseWorkThrowsAnswersUnknownAndLeavesNoTurnBehind) {
  ask("good");
  ask("bad", kCrowd);
  clockThrows_ = true;
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>{kUnknown, kUnknown}));
  EXPECT_TRUE(checked_.empty());
  clockThrows_ = false;
  deferred_ = false;
  EXPECT_EQ(ask("good"), kGood) << "checks go on";
}

TEST_F(OneBearerCheckAtATime, AFullLineAnswersUnknownAtOnce) {
  EXPECT_EQ(ask("running"), std::nullopt);
  EXPECT_EQ(ask("a1", kCrowd), std::nullopt);
  EXPECT_EQ(ask("a2", kCrowd), std::nullopt);
  EXPECT_EQ(ask("a3", kCrowd), kUnknown) << "the peer's line is full";
  EXPECT_EQ(ask("b1"), std::nullopt);
  EXPECT_EQ(ask("c1", "203.0.113.9"), kUnknown) << "the whole line is full";
  runStarted();
  EXPECT_EQ(checked_, (std::vector<std::string>{"running", "a1", "b1", "a2"}));
}

TEST_F(OneBearerCheckAtATime, AnEndedContextAnswersUnknownToAllThatWaitWithoutAsking) {
  for (const char* token : {"good", "bad", "scoped"}) ask(token);
  checkContext_.cancel();
  EXPECT_EQ(ask("unsure"), kUnknown);
  runStarted();
  EXPECT_EQ(answers(), (std::vector<std::optional<BearerVerdict>>(4, kUnknown)));
  EXPECT_TRUE(checked_.empty());
}

TEST_F(BearerChecksTest, ACrowdFromOneAddressCannotHoldEveryThread) {
  BearerChecks checks(platform(), [this](std::function<void()> run) { return start(std::move(run)); }, checkContext_,
                      clock(), {.mostRunning = 3, .turns = {.runningPerPeer = 2}});
  deferred_ = true;
  int answered = 0;
  auto count = [&](const BearerVerdict&) { ++answered; };
  for (int n = 0; n < 10; ++n) checks.ask("crowd " + std::to_string(n), kCrowd, count);
  EXPECT_EQ(started_.size(), 2u) << "the crowd waits with a thread free";
  checks.ask("good", kPeer, count);
  EXPECT_EQ(started_.size(), 3u) << "another peer's check starts at once";

  runStarted();
  EXPECT_EQ(answered, 11);
}

// The thread of a check that has ended still holds its place in the pool
// while it hands the verdict out; a check asked for meanwhile is free to run.
TEST_F(BearerChecksTest, ACheckAskedAsTheThreadOfTheLastOneEndsRuns) {
  // As the server has them: the checks count their threads, the pool none.
  CallThreads pool(CallThreads::kNoLimit);
  BearerChecks checks(platform(), [&](std::function<void()> run) { return pool.tryStart(std::move(run)); },
                      checkContext_, clock(), {.mostRunning = 1});
  std::mutex mutex;
  std::vector<BearerVerdict> given;
  auto note = [&](const BearerVerdict& verdict) {
    std::lock_guard lock(mutex);
    given.push_back(verdict);
  };
  checks.ask("bad", kPeer, [&](const BearerVerdict& verdict) {
    note(verdict);
    checks.ask("good", kCrowd, note);
  });
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return given.size() == 2;
  }));
  pool.join();
  EXPECT_EQ(given, (std::vector<BearerVerdict>{kRefused, kGood}));
}

TEST_F(BearerChecksTest, ThreadsAskingTogetherGetOneCheckForEachToken) {
  constexpr int kAskers = 4, kAsks = 200, kTokens = 20;
  // A thread for every check there can be, so that each starts; joined
  // below, before the checks go.
  CallThreads pool(kTokens);
  BearerChecks checks(platform(), [&](std::function<void()> run) { return pool.tryStart(std::move(run)); },
                      checkContext_, clock(), {.mostRunning = 4, .turns = {.runningPerPeer = 2}});
  std::atomic<int> answered{0};
  std::vector<std::thread> askers;
  for (int asker = 0; asker < kAskers; ++asker) {
    askers.emplace_back([&, asker] {
      for (int n = 0; n < kAsks; ++n) {
        checks.ask("token " + std::to_string((n + asker) % kTokens), "peer " + std::to_string(n % 3),
                   [&](const BearerVerdict&) { ++answered; });
      }
    });
  }
  for (auto& asker : askers) asker.join();
  EXPECT_TRUE(eventually([&] { return answered == kAskers * kAsks; })) << answered << " answered";
  pool.join();
  for (int token = 0; token < kTokens; ++token) EXPECT_EQ(checksOf("token " + std::to_string(token)), 1) << token;
}

}  // namespace
}  // namespace vorn::mcp
