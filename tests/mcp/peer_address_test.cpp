#include "mcp/peer_address.h"

#include <gtest/gtest.h>

namespace vorn::mcp {
namespace {

TEST(PeerAddress, IsTheAddressAsTextAnIPv4OneAsIPv4OnEitherSocket) {
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::ffff:192.0.2.1", "192.0.2.1"},
      {"::1", "::1"},
      {"2001:db8::1", "2001:db8::1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(peerAddressText(boost::asio::ip::make_address(c.address)), c.text);
  }
}

}  // namespace
}  // namespace vorn::mcp
