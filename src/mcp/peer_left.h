#pragma once

#include <cstdint>

namespace vorn::mcp {

// Whether the peer of a connected socket has gone for a request that still
// needs `needed` bytes from it: it reset the connection, or it closed its
// side with fewer bytes left unread than that. A peer that closed its side
// after sending all the request needs may still read the reply. Looks,
// reading nothing and never waiting.
bool peerHasLeft(int fd, uint64_t needed);

}  // namespace vorn::mcp
