/*
 * Checks peerHasLeft against a real loopback connection. A reset means the peer has left, whatever
 * is needed; an end of sending means so only if fewer bytes wait than the request still needs, as
 * 99 of 100 do.
 */
#include "mcp/peer_left.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <string>

#include "mcp/loopback_pair.h"

namespace vorn::mcp {
namespace {

using testing::LoopbackPair;

TEST(PeerHasLeft, WhenItResetOrClosedWithLessSentThanTheRequestNeeds) {
  struct Case {
    const char* name;
    std::string sent;
    enum { stays, closes, resets } then;
    uint64_t needed;
    bool left;
  } cases[] = {
      {"connected, nothing sent", "", Case::stays, 1, false},
      {"sending", std::string(100, 'x'), Case::stays, 1000, false},
      {"closed with nothing more sent", "", Case::closes, 1, true},
      {"closed with less sent than needed", std::string(99, 'x'), Case::closes, 100, true},
      {"closed once all it needs was sent", std::string(100, 'x'), Case::closes, 100, false},
      {"closed with the request whole", "", Case::closes, 0, false},
      {"reset", "", Case::resets, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPair pair;
    if (!c.sent.empty()) {
      pair.send(c.sent);
      // Without this wait the check could run before the bytes are there to be counted.
      ASSERT_TRUE(pair.arrived(POLLIN));
    }
    if (c.then == Case::closes) pair.closeItsSide();
    if (c.then == Case::resets) pair.reset();
    if (c.then != Case::stays) {
      // Poll reports errors and hang-ups unasked, so this wait ends for a reset as well as for a
      // half-close.
      ASSERT_TRUE(pair.arrived(POLLRDHUP));
    }
    EXPECT_EQ(peerHasLeft(pair.server(), c.needed), c.left);
  }
}

}  // namespace
}  // namespace vorn::mcp
