#pragma once

#include <map>
#include <optional>
#include <string>

namespace vorn::testing {

struct RawReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const;
};

// A plain TCP connection to a server on 127.0.0.1, for tests of what a
// server does with bytes that no HTTP client library would send. Reads wait
// at most waitLimit.
class RawConnection {
 public:
  // From `from`, a loopback address, so that the server takes it for
  // another peer than 127.0.0.1.
  explicit RawConnection(int port, const char* from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the server closed its side or reset the connection.
  bool send(const std::string& bytes);
  // The next reply (its body by Content-Length); nothing when the
  // connection ended first.
  std::optional<RawReply> reply();
  // Whether bytes from the server have come and wait to be read; never
  // waits for them.
  bool hasBytes();
  // True when the server closed the connection: the next read sees its end.
  bool closedByServer();
  // Sends no more, as a client that has sent its whole request may, and
  // still reads.
  void closeSendingSide();
  void close();

 private:
  bool fill();
  int fd_ = -1;
  std::string buffer_;
};

// A whole request: the method, target, headers (each "Name: value") and body
// with its Content-Length.
std::string rawRequest(const std::string& method, const std::string& target, const std::string& headers,
                       const std::string& body = "");

}  // namespace vorn::testing
