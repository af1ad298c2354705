#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "base/context.h"
#include "mcp/http_handler.h"
#include "session/deps.h"

namespace vorn::cmd {

// Makes the tool server of one HTTP request from its bearer token alone:
// the API base URL the pre-run resolved, no organisation and no default
// approval id.
mcp::Builder mcpBuilder(const std::string& serverURL, bool allowWrites, const std::string& onlyProject);

// Serves the tools over HTTP on the address until the context ends or the
// listener fails, then answers the calls in flight unless `hurry` ends; the
// listening line goes to `notices` once the listener is open.
void serveMCPHTTP(const Context& ctx, const Context& hurry, const session::Deps& deps, const std::string& address,
                  const std::vector<std::string>& allowedOrigins, bool allowWrites, const std::string& onlyProject,
                  std::ostream& notices);

}  // namespace vorn::cmd
