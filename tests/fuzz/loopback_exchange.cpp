#include "fuzz/loopback_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vorn::fuzz {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for the events until the deadline; false when it passed first.
bool await(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
  }
}

// A connection to 127.0.0.1:port, made by the deadline. Made without
// blocking: a signal (libFuzzer's timers) that comes while a blocking
// connect waits, as it does while a loaded server's listen queue is full,
// fails the connect with EINTR though the connection goes on being made.
class Socket {
 public:
  Socket(int port, Clock::time_point deadline) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
    int failure = errno;
    if (failure == EINPROGRESS) {
      if (!await(fd_, POLLOUT, deadline)) failure = ETIMEDOUT;
      socklen_t size = sizeof failure;
      if (failure != ETIMEDOUT && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
      if (failure == 0) return;
    }
    ::close(fd_);
    throw std::system_error(failure, std::generic_category(), "connect to the server");
  }
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool exchangeOnce(int port, std::string_view bytes, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  Socket socket(port, deadline);
  // Reading while sending, so that a reply the server writes early can
  // never fill both directions.
  char chunk[16 << 10];
  bool sending = true;
  for (;;) {
    if (sending && bytes.empty()) {
      ::shutdown(socket.fd(), SHUT_WR);
      sending = false;
    }
    if (!await(socket.fd(), sending ? POLLIN | POLLOUT : POLLIN, deadline)) return false;
    ssize_t n = ::recv(socket.fd(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return true;
    if (!sending) continue;
    ssize_t sent = ::send(socket.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      sending = false;
    }
  }
}

}  // namespace vorn::fuzz
