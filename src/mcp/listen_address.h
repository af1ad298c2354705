#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::mcp {

// Where the server listens: a host (empty for every address) and a port (0
// lets the system choose).
struct ListenAddress {
  std::string host;
  uint16_t port = 0;
};

// Reads "host:port", "[v6 address]:port" or ":port". Throws for a missing
// port or one that is not a number from 0 to 65535, before anything is
// bound.
ListenAddress parseListenAddress(std::string_view address);

// The listen address with its port replaced: ":0" and 43123 give ":43123".
std::string withPort(std::string_view address, int port);

}  // namespace vorn::mcp
