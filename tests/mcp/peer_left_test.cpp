#include "mcp/peer_left.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn::mcp {
namespace {

// A connection on loopback: the server's end, and the peer's.
class LoopbackPair {
 public:
  LoopbackPair() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    peer_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(peer_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    server_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
  }
  ~LoopbackPair() {
    ::close(server_);
    if (peer_ >= 0) ::close(peer_);
  }

  int server() const { return server_; }
  void send(const std::string& bytes) { ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  void closeItsSide() { ::shutdown(peer_, SHUT_WR); }
  void reset() {
    linger now{1, 0};
    ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(peer_);
    peer_ = -1;
  }
  // Until what the peer did has reached the server's end: bytes, its end or a reset.
  bool arrived(short events) {
    pollfd entry{server_, events, 0};
    return ::poll(&entry, 1, 10000) == 1;
  }

 private:
  int server_ = -1;
  int peer_ = -1;
};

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
      ASSERT_TRUE(pair.arrived(POLLIN));
    }
    if (c.then == Case::closes) pair.closeItsSide();
    if (c.then == Case::resets) pair.reset();
    if (c.then != Case::stays) {
      ASSERT_TRUE(pair.arrived(POLLRDHUP));
    }
    EXPECT_EQ(peerHasLeft(pair.server(), c.needed), c.left);
  }
}

// What a waiting request watches: bytes that arrive, which it leaves
// unread, must not wake it, or its wait would wake again and again.
TEST(HangUpNotice, IsReadableOnceThePeerClosesOrResetsAndNotForBytes) {
  struct Case {
    const char* name;
    enum { sends, closes, resets } then;
    bool readable;
  } cases[] = {
      {"bytes arrive", Case::sends, false},
      {"the peer closes its side", Case::closes, true},
      {"the peer resets", Case::resets, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPair pair;
    int notice = hangUpNotice(pair.server());
    ASSERT_GE(notice, 0);
    if (c.then == Case::sends) pair.send("more of the body");
    if (c.then == Case::closes) pair.closeItsSide();
    if (c.then == Case::resets) pair.reset();
    ASSERT_TRUE(pair.arrived(c.then == Case::sends ? POLLIN : POLLRDHUP));
    pollfd entry{notice, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 0), c.readable ? 1 : 0);
    ::close(notice);
  }
}

}  // namespace
}  // namespace vorn::mcp
