/*
 * Checks that a listen address splits into host and port, with the brackets taken off an IPv6 host
 * and a leading zero read as decimal, and that withPort replaces port 0 but keeps the brackets.
 */
#include "mcp/listen_address.h"

#include <gtest/gtest.h>

namespace vorn::mcp {
namespace {

TEST(ListenAddress, SplitsHostAndPort) {
  struct Case {
    const char* address;
    std::string host;
    uint16_t port;
  } cases[] = {
      {":8080", "", 8080},
      {"127.0.0.1:0", "127.0.0.1", 0},
      {"[::1]:65535", "::1", 65535},
      {"host:08080", "host", 8080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ListenAddress where = parseListenAddress(c.address);
    EXPECT_EQ(where.host, c.host);
    EXPECT_EQ(where.port, c.port);
  }
  EXPECT_EQ(withPort(":0", 8080), ":8080");
  EXPECT_EQ(withPort("[::1]:0", 8080), "[::1]:8080");
}

}  // namespace
}  // namespace vorn::mcp
