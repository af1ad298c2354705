#pragma once

#include <cstdint>

namespace vorn::mcp {

// Whether the peer of a connected socket has gone for a request that still
// needs `needed` bytes from it: it reset the connection, or it closed its
// side with fewer bytes left unread than that. A peer that closed its side
// after sending all the request needs may still read the reply. Looks,
// reading nothing and never waiting.
bool peerHasLeft(int fd, uint64_t needed);

// A new descriptor that becomes readable once the peer of the connected
// socket has closed its side or the connection has broken, and stays so,
// but not when bytes arrive, which a waiting request leaves unread: a wait
// for the socket to be readable would wake at once, again and again. The
// caller closes it; -1 when the system gives none.
int hangUpNotice(int socket);

}  // namespace vorn::mcp
