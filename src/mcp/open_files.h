#pragma once

#include <cstddef>
#include <cstdint>

#include "http/kept_connections.h"
#include "mcp/http_limits.h"

// How many connections the tool server over HTTP can hold within the
// descriptors the process may open.
namespace vorn::mcp {

// What the server opens beside its callers' connections: a connection to
// the platform for each tool call, check and look-up that may run at once,
// those kept idle for the next checks, and some of its own (the standard
// streams, the log, the listener, each event loop's).
inline constexpr size_t kDescriptorsBesideConnections =
    kMaxToolCalls + kMaxBearerChecks + kMaxOwnerLookups + ::vorn::http::KeptConnections::kDefaultIdle + 64;
// The fewest connections a server holds, however short of descriptors.
inline constexpr size_t kLeastConnections = 64;

// The connections a server can hold with `openFiles` descriptors at most:
// kMaxConnections, or what the limit leaves past the descriptors it needs
// beside them, at least kLeastConnections.
size_t connectionCapWithin(uint64_t openFiles);

// Raises the soft limit of open files to the hard limit, as long-running
// servers do, and gives the connections the server can hold within it;
// when that is fewer than kMaxConnections, the log says so and why.
size_t connectionCapForOpenFiles();

}  // namespace vorn::mcp
