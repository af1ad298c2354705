/*
 * Speaks HTTP/1.1 over a bare socket, so a test decides on the exact bytes sent. Received bytes
 * collect in buffer_, from which reply() cuts one head and body at a time; what follows stays for
 * the next call. The receive timeout set on connecting bounds the blocking reads, and running into
 * it looks like a failed read.
 */
#include "support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/eventually.h"

namespace vorn::testing {

std::string RawReply::header(const std::string& lowerName) const {
  auto found = headers.find(lowerName);
  return found == headers.end() ? "" : found->second;
}

RawConnection::RawConnection(int port, const char* from) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in source{};
  source.sin_family = AF_INET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Binding to the source address with port 0 lets the system choose the port while the server
  // sees the wanted peer address.
  if (fd_ < 0 || ::inet_pton(AF_INET, from, &source.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    close();
    throw std::runtime_error("connect to the server failed");
  }
  timeval limit{std::chrono::duration_cast<std::chrono::seconds>(waitLimit).count(), 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

RawConnection::~RawConnection() { close(); }

void RawConnection::closeSendingSide() { ::shutdown(fd_, SHUT_WR); }

void RawConnection::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool RawConnection::send(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer show as an error instead of a SIGPIPE that would end the
    // test process. One call may take only part of the bytes, hence the loop.
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool RawConnection::fill() {
  char chunk[65536];
  ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

std::optional<RawReply> RawConnection::reply() {
  size_t headEnd;
  while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return std::nullopt;
  }
  RawReply reply;
  std::string head = buffer_.substr(0, headEnd);
  buffer_.erase(0, headEnd + 4);
  // The status is the three characters after the first space: "HTTP/1.1 200 OK" gives 200.
  reply.status = std::stoi(head.substr(head.find(' ') + 1, 3));
  // pos stands on the line break before each header, so the status line is skipped and the last
  // header is the one with no break after it.
  for (size_t pos = head.find("\r\n"); pos != std::string::npos;) {
    size_t next = head.find("\r\n", pos + 2);
    std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    size_t value = line.find_first_not_of(' ', colon + 1);
    // A repeated header keeps its last value only.
    reply.headers[name] = value == std::string::npos ? "" : line.substr(value);
    pos = next;
  }
  // Without a Content-Length the body counts as empty, and any bytes after the head stay in
  // buffer_.
  size_t length = reply.headers.count("content-length") ? std::stoul(reply.headers["content-length"]) : 0;
  while (buffer_.size() < length) {
    if (!fill()) return std::nullopt;
  }
  reply.body = buffer_.substr(0, length);
  buffer_.erase(0, length);
  return reply;
}

bool RawConnection::hasBytes() {
  char byte;
  // Peeking leaves the byte in the socket for the next reply().
  return !buffer_.empty() || ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool RawConnection::closedByServer() {
  // Bytes that are buffered or arrive now mean the next read would not see the end, so the answer
  // is false; they are kept for reply().
  while (buffer_.empty()) {
    char chunk[4096];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    if (n < 0) return false;  // still open when the wait ran out
    buffer_.append(chunk, static_cast<size_t>(n));
  }
  return false;
}

std::string rawRequest(const std::string& method, const std::string& target, const std::string& headers,
                       const std::string& body) {
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!headers.empty()) request += headers + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return request + body;
}

}  // namespace vorn::testing
