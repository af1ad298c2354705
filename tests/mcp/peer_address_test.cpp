/*
 * Checks the text that stands for a peer: an IPv4 address whole, also when it comes mapped into
 * IPv6, and an IPv6 address cut to its first 64 bits, with any zone such as %1 dropped.
 */
#include "mcp/peer_address.h"

#include <gtest/gtest.h>

namespace vorn::mcp {
namespace {

TEST(PeerAddress, IsAnIPv4AddressItselfOnEitherSocketAndAnIPv6OneByIts64) {
  struct Case {
    const char* address;
    const char* text;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"192.0.2.1", "192.0.2.1"},
      {"::ffff:192.0.2.1", "192.0.2.1"},
      {"::1", "::/64"},
      {"2001:db8::1", "2001:db8::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"fe80::1%1", "fe80::/64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(peerAddressText(boost::asio::ip::make_address(c.address)), c.text);
  }
}

TEST(PeerAddress, TellsAHostOfOne64AsOnePeerWhateverAddressItSendsFrom) {
  std::string first = peerAddressText(boost::asio::ip::make_address("2001:db8:5:6::1"));
  for (int n = 2; n < 66; ++n) {
    SCOPED_TRACE(n);
    auto address = boost::asio::ip::make_address_v6("2001:db8:5:6::");
    auto bytes = address.to_bytes();
    // Bytes 8 to 15 are the half past the /64, so changing 9 and 15 leaves the prefix alone. Byte
    // 15 differs on each pass and starts at 2, so no address repeats the first.
    bytes[15] = static_cast<unsigned char>(n);
    bytes[9] = static_cast<unsigned char>(n * 7);
    EXPECT_EQ(peerAddressText(boost::asio::ip::address_v6(bytes)), first);
  }
}

}  // namespace
}  // namespace vorn::mcp
