/*
 * Splits a listen address into host and port, and puts another port into one, by text alone:
 * nothing is resolved or bound, and whether the host exists is left open.
 */
#include "mcp/listen_address.h"

#include <limits>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::mcp {

ListenAddress parseListenAddress(std::string_view address) {
  auto fail = [&](std::string_view why) { return Error(fmt::format("listen on {}: {}", text::quoted(address), why)); };
  std::string_view host;
  std::string_view port;
  if (!address.empty() && address.front() == '[') {
    // The brackets mark off the host's own colons: "[::1]:8080" gives "::1" and 8080.
    auto close = address.find("]:");
    if (close == std::string_view::npos) throw fail("missing port in address");
    host = address.substr(1, close - 1);
    port = address.substr(close + 2);
  } else {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) throw fail("missing port in address");
    host = address.substr(0, colon);
    // "::1:80" could be read in more than one way, so a host with colons is refused without
    // brackets.
    if (host.find(':') != std::string_view::npos) throw fail("too many colons in address");
    port = address.substr(colon + 1);
  }
  // Checked here: the resolver would take a service name, and would cut a
  // larger number to 16 bits and bind another port.
  auto number = text::parseInteger<uint16_t>(port);
  if (!number) {
    throw fail(fmt::format("the port {} is not a number from 0 to {}; give one such as :8080", text::quoted(port),
                           std::numeric_limits<uint16_t>::max()));
  }
  return {std::string(host), *number};
}

std::string withPort(std::string_view address, int port) {
  // Brackets stay, as only the text after the last colon changes; an address without a colon loses
  // its host.
  auto colon = address.rfind(':');
  return fmt::format("{}:{}", address.substr(0, colon == std::string_view::npos ? 0 : colon), port);
}

}  // namespace vorn::mcp
