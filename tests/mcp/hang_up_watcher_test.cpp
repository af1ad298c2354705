#include "mcp/hang_up_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "mcp/loopback_pair.h"
#include "mcp/open_descriptors.h"

namespace vorn::mcp {
namespace {

using testing::LoopbackPair;
using testing::openDescriptors;

// A watcher on a loop the test runs: poll() runs what is ready, waiting for
// nothing, so that a notice that is not there shows as none.
class HangUpWatcherTest : public ::testing::Test {
 protected:
  // Runs the loop until the watch was called, or for a while.
  void runUntil(const int& calls, int expected) {
    for (int round = 0; round < 100 && calls < expected; ++round) loop_.run_one_for(std::chrono::milliseconds(100));
  }

  boost::asio::io_context loop_;
  HangUpWatcher watcher_{loop_.get_executor()};
};

// What a waiting request watches: bytes that arrive, which it leaves
// unread, must not wake it, or its wait would wake again and again.
TEST_F(HangUpWatcherTest, TellsOnceThatThePeerClosedOrResetButNotThatBytesCame) {
  struct Case {
    const char* name;
    enum { sends, closes, resets } then;
    int calls;
  } cases[] = {
      {"bytes arrive", Case::sends, 0},
      {"the peer closes its side", Case::closes, 1},
      {"the peer resets", Case::resets, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPair pair;
    int calls = 0;
    HangUpWatcher::Watch watch = watcher_.watch(pair.server(), [&] { ++calls; });
    ASSERT_TRUE(watch);
    if (c.then == Case::sends) pair.send("more of the body");
    if (c.then == Case::closes) pair.closeItsSide();
    if (c.then == Case::resets) pair.reset();
    ASSERT_TRUE(pair.arrived(c.then == Case::sends ? POLLIN : POLLRDHUP));
    runUntil(calls, c.calls);
    loop_.poll();
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(watcher_.watched(), 1u - c.calls) << "a socket it told of is watched no more";
  }
}

TEST_F(HangUpWatcherTest, TellsOfAPeerThatLeftBeforeItsWatch) {
  LoopbackPair pair;
  pair.closeItsSide();
  ASSERT_TRUE(pair.arrived(POLLRDHUP));
  int calls = 0;
  HangUpWatcher::Watch watch = watcher_.watch(pair.server(), [&] { ++calls; });
  runUntil(calls, 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(HangUpWatcherTest, ADroppedWatchIsNeverCalled) {
  LoopbackPair pair;
  int calls = 0;
  HangUpWatcher::Watch watch = watcher_.watch(pair.server(), [&] { ++calls; });
  watch.drop();
  EXPECT_FALSE(watch);
  pair.closeItsSide();
  ASSERT_TRUE(pair.arrived(POLLRDHUP));
  loop_.poll();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(watcher_.watched(), 0u);
}

TEST_F(HangUpWatcherTest, WatchesEverySocketWithTheOneDescriptorItHas) {
  std::vector<std::unique_ptr<LoopbackPair>> pairs;
  for (int n = 0; n < 100; ++n) pairs.push_back(std::make_unique<LoopbackPair>());
  size_t before = openDescriptors();
  int calls = 0;
  std::vector<HangUpWatcher::Watch> watches;
  for (auto& pair : pairs) watches.push_back(watcher_.watch(pair->server(), [&] { ++calls; }));
  EXPECT_EQ(openDescriptors(), before);

  for (auto& pair : pairs) pair->closeItsSide();
  for (auto& pair : pairs) ASSERT_TRUE(pair->arrived(POLLRDHUP));
  runUntil(calls, 100);
  EXPECT_EQ(calls, 100) << "each told of, past the notices taken at once";
}

}  // namespace
}  // namespace vorn::mcp
