/*
 * Makes a real TCP connection within one process, so that a test can play the peer and watch the
 * server's end. The peer's side sends, half-closes or resets, and arrived() then waits for the
 * effect, which the kernel delivers in its own time.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace vorn::testing {

// A connection on loopback: the server's end, and the peer's.
class LoopbackPair {
 public:
  LoopbackPair() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one; getsockname reads it back for the connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    // The kernel completes the connect from the listen backlog, so one thread can connect first
    // and accept after.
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
    // Lingering for zero seconds makes close send a reset instead of an orderly end.
    linger now{1, 0};
    ::setsockopt(peer_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(peer_);
    // Keeps the destructor from closing a number that may by then belong to another descriptor.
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

}  // namespace vorn::testing
