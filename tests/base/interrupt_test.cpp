#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include <unistd.h>

#include "base/interrupt.h"
#include "support/eventually.h"

namespace vorn {
namespace {

TEST(CancelOnInterrupt, EachSignalOfTheSetCancelsTheContext) {
  struct Case {
    WatchedSignals watched;
    int signal;
  } cases[] = {{WatchedSignals::stops, SIGINT},
               {WatchedSignals::stops, SIGTERM},
               {WatchedSignals::stops, SIGHUP},
               {WatchedSignals::hangUp, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::strsignal(c.signal));
    auto ctx = Context().withCancel();
    auto derived = ctx.withTimeout(std::chrono::minutes(1));
    {
      CancelOnInterrupt watch(ctx, c.watched);
      ::kill(::getpid(), c.signal);
      EXPECT_TRUE(testing::eventually([&] { return derived.cancelled(); }));
    }
  }
}

TEST(CancelOnInterrupt, ASignalAfterTheFirstHurriesTheStop) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signal));
    auto ctx = Context().withCancel();
    auto hurry = Context().withCancel();
    CancelOnInterrupt watch(ctx, WatchedSignals::stops, hurry);
    ::kill(::getpid(), signal);
    ASSERT_TRUE(testing::eventually([&] { return ctx.cancelled(); }));
    EXPECT_FALSE(hurry.cancelled());
    ::kill(::getpid(), signal);
    EXPECT_TRUE(testing::eventually([&] { return hurry.cancelled(); }));
  }
}

// Closing a terminal sends two hang-ups: one taken, the stop goes on to its
// end, through the watch's end, whatever signals of the set follow.
TEST(CancelOnInterruptDeathTest, LaterSignalsDoNotCutTheStopShort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    WatchedSignals watched;
    int signal;
    std::vector<int> caught;  // kept caught once one is taken
  } cases[] = {{WatchedSignals::stops, SIGINT, {SIGINT, SIGTERM, SIGHUP}},
               {WatchedSignals::stops, SIGTERM, {SIGINT, SIGTERM, SIGHUP}},
               {WatchedSignals::stops, SIGHUP, {SIGINT, SIGTERM, SIGHUP}},
               {WatchedSignals::hangUp, SIGHUP, {SIGHUP}}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          auto ctx = Context().withCancel();
          {
            CancelOnInterrupt watch(ctx, c.watched);
            ::kill(::getpid(), c.signal);
            if (!testing::eventually([&] { return ctx.cancelled(); })) std::_Exit(2);
            ::kill(::getpid(), c.signal);
          }
          // Unblocked again here: a signal to this thread arrives before kill returns.
          for (int later : c.caught) ::kill(::getpid(), later);
          // A watch made afterwards watches them again.
          auto next = Context().withCancel();
          CancelOnInterrupt watch(next, c.watched);
          ::kill(::getpid(), c.signal);
          std::_Exit(testing::eventually([&] { return next.cancelled(); }) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << ::strsignal(c.signal);
  }
}

// A signal that comes as the watch ends, after the watcher's last wait (here
// one aimed at this thread, which the watcher cannot take), is taken by the
// watch's end: it never meets its default action once unblocked.
TEST(CancelOnInterruptDeathTest, ASignalAsTheWatchEndsIsTakenAllTheSame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    EXPECT_EXIT(
        {
          auto ctx = Context().withCancel();
          {
            CancelOnInterrupt watch(ctx);
            pthread_kill(pthread_self(), signal);
          }
          if (!ctx.cancelled()) std::_Exit(2);
          for (int later : {SIGINT, SIGTERM, SIGHUP}) ::kill(::getpid(), later);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << ::strsignal(signal);
  }
}

// A console that hung up stops the work as its hang-up signal would, with
// or without a watch, and the signals on their way do nothing.
TEST(StopOnHangUpDeathTest, CancelsTheContextAndKeepsTheSignalsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto ctx = Context().withCancel();
        stopOnHangUp(ctx);
        if (!ctx.cancelled()) std::_Exit(2);
        for (int later : {SIGINT, SIGTERM, SIGHUP}) ::kill(::getpid(), later);
        // A watch made afterwards watches them as ever.
        auto next = Context().withCancel();
        CancelOnInterrupt watch(next);
        ::kill(::getpid(), SIGHUP);
        std::_Exit(testing::eventually([&] { return next.cancelled(); }) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A signal the process was started to ignore (nohup, a shell's background
// job) stays ignored; the others are watched as ever, and the watcher still
// ends when termination is among the ignored ones.
TEST(CancelOnInterruptDeathTest, ASignalIgnoredAtStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int ignored;
    int watched;
  } cases[] = {{SIGHUP, SIGINT}, {SIGINT, SIGTERM}, {SIGTERM, SIGHUP}};
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          std::signal(c.ignored, SIG_IGN);
          // Blocked, the ignored signal waits: a watcher that took it would
          // take it before the watched one, which comes later.
          sigset_t only;
          sigemptyset(&only);
          sigaddset(&only, c.ignored);
          pthread_sigmask(SIG_BLOCK, &only, nullptr);
          ::kill(::getpid(), c.ignored);
          auto ctx = Context().withCancel();
          {
            CancelOnInterrupt watch(ctx);
            // Bounds a watcher that never ends; started here, it has the
            // signals blocked as well.
            std::thread([] {
              Context().sleepFor(testing::waitLimit);
              std::_Exit(3);
            }).detach();
            ::kill(::getpid(), c.watched);
            if (!testing::eventually([&] { return ctx.cancelled(); })) std::_Exit(2);
          }
          sigset_t pending;
          sigpending(&pending);
          std::_Exit(sigismember(&pending, c.ignored) == 1 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "")
        << ::strsignal(c.ignored) << " ignored";
  }
}

// While it lives a watch holds back the signals of its set, and only those:
// a watch of the hang-up leaves the interrupt and termination their own
// actions. Its end leaves the mask as it was.
TEST(CancelOnInterrupt, HoldsItsSetWhileItLivesAndLeavesTheMaskAsItWas) {
  struct Case {
    WatchedSignals watched;
    std::vector<int> held;
  } cases[] = {{WatchedSignals::stops, {SIGINT, SIGTERM, SIGHUP}}, {WatchedSignals::hangUp, {SIGHUP}}};
  for (const Case& c : cases) {
    std::vector<bool> before;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) before.push_back(isBlockedHere(signal));
    auto ctx = Context().withCancel();
    {
      CancelOnInterrupt watch(ctx, c.watched);
      for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(isBlockedHere(signal), std::ranges::count(c.held, signal) == 1) << ::strsignal(signal);
      }
    }
    std::vector<bool> after;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) after.push_back(isBlockedHere(signal));
    EXPECT_FALSE(ctx.cancelled());
    EXPECT_EQ(before, after);
  }
}

}  // namespace
}  // namespace vorn
