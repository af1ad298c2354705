#pragma once

#include <string>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace vorn::mcp {

// The peer an address stands for, as text: an IPv4 address itself (one that
// came in on an IPv6 socket as the IPv4 address it is, so that a peer is one
// peer on either kind of socket); an IPv6 address by its /64, the least a
// network hands a host, so that one host is one peer however many of its
// addresses it uses ("2001:db8:1:2::/64").
std::string peerAddressText(const boost::asio::ip::address& address);

// The peer of the socket, as peerAddressText; empty when the socket has none (it was
// closed or reset before it could be read).
std::string peerAddress(const boost::asio::ip::tcp::socket& socket);

}  // namespace vorn::mcp
