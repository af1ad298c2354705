/*
 * Reduces a socket's remote address to the text that stands for its peer, by one set of rules for
 * plain IPv4, mapped IPv4 and IPv6.
 */
#include "mcp/peer_address.h"

#include <algorithm>

namespace vorn::mcp {

namespace net = boost::asio;

std::string peerAddressText(const net::ip::address& address) {
  if (!address.is_v6()) return address.to_string();
  net::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).to_string();
  net::ip::address_v6::bytes_type bytes = v6.to_bytes();
  // Clears the low 64 bits: 2001:db8:1:2::5 and 2001:db8:1:2:a::9 both give "2001:db8:1:2::/64".
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return net::ip::address_v6(bytes).to_string() + "/64";
}

std::string peerAddress(const net::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  net::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
  return ec ? std::string() : peerAddressText(peer.address());
}

}  // namespace vorn::mcp
