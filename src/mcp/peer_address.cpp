#include "mcp/peer_address.h"

namespace vorn::mcp {

namespace net = boost::asio;

std::string peerAddressText(const net::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()).to_string();
  }
  return address.to_string();
}

std::string peerAddress(const net::ip::tcp::socket& socket) {
  boost::system::error_code ec;
  net::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
  return ec ? std::string() : peerAddressText(peer.address());
}

}  // namespace vorn::mcp
