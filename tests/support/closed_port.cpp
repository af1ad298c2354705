/*
 * Finds a free port containing given digits by trying candidates in a fixed order and binding each
 * one briefly on the loopback address.
 */
#include "support/closed_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vorn::testing {

namespace {

// True when the port could be bound, so that no server holds it.
bool freePort(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace

int closedPortWith(const std::string& digits) {
  // "404" tries 4040 to 4049, then 14040 to 14049, then 24040 to 24049.
  for (const char* before : {"", "1", "2"}) {
    for (char after = '0'; after <= '9'; ++after) {
      int port = std::stoi(before + digits + after);
      // The size is tested first, so a number too large for a port, such as 99990 from "9999",
      // never reaches the cast to 16 bits.
      if (port < 32768 && freePort(port)) return port;
    }
  }
  throw std::runtime_error("no free port holds " + digits);
}

}  // namespace vorn::testing
