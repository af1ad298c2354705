#include "cmd/mcp/http_mode.h"

#include <chrono>

#include <fmt/format.h>

#include "auth/token.h"
#include "client/client.h"
#include "cmd/mcp/tool_table.h"
#include "cmd/shared/build_settings.h"
#include "mcp/http_server.h"
#include "mcp/listen_address.h"

namespace vorn::cmd {

mcp::Builder mcpBuilder(const std::string& serverURL, bool allowWrites, const std::string& onlyProject) {
  return [=](const mcp::HttpRequest& request) {
    auth::Token token{mcp::bearerToken(request), "", std::chrono::system_clock::now() + std::chrono::hours(1),
                      "Bearer"};
    auto deps = std::make_shared<session::Deps>();
    deps->token = std::make_shared<auth::Token>(token);
    deps->client = std::make_shared<client::Client>(serverURL, build::AuthDomain, build::ClientID, token);
    return newMCPServer(deps, allowWrites, onlyProject);
  };
}

void serveMCPHTTP(const Context& ctx, const session::Deps& deps, const std::string& address,
                  const std::vector<std::string>& allowedOrigins, bool allowWrites, const std::string& onlyProject,
                  std::ostream& notices) {
  // Answers what needs no platform; its tools never run, since every call
  // runs on the server built from its own request's token.
  std::shared_ptr<const mcp::Server> listing =
      newMCPServer(std::make_shared<session::Deps>(), allowWrites, onlyProject);
  mcp::HttpServer server(
      mcp::HTTPHandler(std::move(listing), mcpBuilder(deps.serverURL, allowWrites, onlyProject), allowedOrigins));
  server.listen(address);
  notices << fmt::format("vornctl mcp: listening on {}/mcp, writes {}\n", mcp::withPort(address, server.port()),
                         allowWrites ? "allowed" : "off")
          << std::flush;
  server.serve(ctx);
}

}  // namespace vorn::cmd
