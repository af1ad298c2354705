#pragma once

#include <string>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace vorn::mcp {

// The address as text, an IPv4 one that came in on an IPv6 socket as the
// IPv4 address it is, so that a peer is one peer on either kind of socket.
std::string peerAddressText(const boost::asio::ip::address& address);

// The address of the socket's peer; empty when the socket has none (it was
// closed or reset before it could be read).
std::string peerAddress(const boost::asio::ip::tcp::socket& socket);

}  // namespace vorn::mcp
