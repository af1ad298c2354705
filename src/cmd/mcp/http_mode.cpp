#include "cmd/mcp/http_mode.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "auth/token.h"
#include "base/error.h"
#include "client/client.h"
#include "client/errors.h"
#include "cmd/mcp/tool_table.h"
#include "cmd/shared/build_settings.h"
#include "http/kept_connections.h"
#include "mcp/http_server.h"
#include "mcp/listen_address.h"
#include "mcp/open_files.h"

namespace vorn::cmd {

namespace {

// The sign-in of a request: its bearer token, never renewed.
auth::Token bearerSignIn(const std::string& bearer) {
  return {bearer, "", std::chrono::system_clock::now() + std::chrono::hours(1), "Bearer"};
}

// What a failed check says of the token: a refusal of the sign-in refuses
// it; any other refusal but those of a busy or failing platform comes from
// a platform that knew the token, and a check that got no refusal at all
// (the platform unreachable, the context ended) tells nothing.
mcp::BearerStanding standingAfter(const Error& failure) {
  const auto* refused = findError<client::HttpStatusError>(failure);
  if (refused == nullptr) return mcp::BearerStanding::unknown;
  int status = refused->status();
  if (status == 401) return mcp::BearerStanding::refused;
  if (status == 408 || status == 429 || status >= 500) return mcp::BearerStanding::unknown;
  return mcp::BearerStanding::accepted;
}

// Asks the platform whether it accepts a bearer token, with the lightest
// read that needs one: the caller's own organisation, which it names. One it
// accepts without naming one is a token scoped to projects.
mcp::BearerCheck platformBearerCheck(const std::string& serverURL,
                                     std::shared_ptr<http::KeptConnections> connections) {
  return [serverURL, connections](const Context& ctx, const std::string& bearer) -> mcp::BearerVerdict {
    client::Client client(serverURL, build::AuthDomain, build::ClientID, bearerSignIn(bearer));
    client.setConnections(connections);
    try {
      return {mcp::BearerStanding::accepted, client.getOrg(ctx).id};
    } catch (const Error& failure) {
      mcp::BearerStanding standing = standingAfter(failure);
      if (standing != mcp::BearerStanding::accepted) return standing;
    }
    return mcp::BearerVerdict::scopedToProjects();
  };
}

// The organisation a token scoped to projects acts in: that of the projects
// it reaches, as their records carry it.
mcp::OrgOfProjects platformOrgOfProjects(const std::string& serverURL,
                                         std::shared_ptr<http::KeptConnections> connections) {
  return [serverURL, connections](const Context& ctx, const std::string& bearer) -> std::optional<std::string> {
    client::Client client(serverURL, build::AuthDomain, build::ClientID, bearerSignIn(bearer));
    client.setConnections(connections);
    try {
      for (const client::Project& project : client.listProjects(ctx)) {
        if (!project.orgID.empty()) return project.orgID;
      }
      return "";
    } catch (const Error&) {
      // Stopped, timed out, or refused: that tells nothing of whose it is.
      return std::nullopt;
    }
  };
}

}  // namespace

mcp::Builder mcpBuilder(const std::string& serverURL, bool allowWrites, const std::string& onlyProject) {
  return [=](const mcp::HttpRequest& request) {
    auth::Token token = bearerSignIn(mcp::bearerToken(request));
    auto deps = std::make_shared<session::Deps>();
    deps->token = std::make_shared<auth::Token>(token);
    deps->client = std::make_shared<client::Client>(serverURL, build::AuthDomain, build::ClientID, token);
    return newMCPServer(deps, allowWrites, onlyProject);
  };
}

void serveMCPHTTP(const Context& ctx, const Context& hurry, const session::Deps& deps, const std::string& address,
                  const std::vector<std::string>& allowedOrigins, bool allowWrites, const std::string& onlyProject,
                  std::ostream& notices) {
  // Answers what needs no platform; its tools never run, since every call
  // runs on the server built from its own request's token.
  std::shared_ptr<const mcp::Server> listing =
      newMCPServer(std::make_shared<session::Deps>(), allowWrites, onlyProject);
  // Shared by all checks and look-ups, so that they reuse their connections
  // to the platform.
  auto connections = std::make_shared<http::KeptConnections>();
  mcp::HttpServer server(mcp::HTTPHandler(std::move(listing), mcpBuilder(deps.serverURL, allowWrites, onlyProject),
                                          allowedOrigins, platformBearerCheck(deps.serverURL, connections),
                                          platformOrgOfProjects(deps.serverURL, connections)),
                         {}, std::make_shared<mcp::RoomBudget>(mcp::kRequestMemoryBytes, mcp::kSpareBodyShares),
                         std::make_shared<mcp::RoomBudget>(mcp::connectionCapForOpenFiles()));
  server.listen(address);
  notices << fmt::format("vornctl mcp: listening on {}/mcp, writes {}\n", mcp::withPort(address, server.port()),
                         allowWrites ? "allowed" : "off")
          << std::flush;
  server.serve(ctx, hurry);
}

}  // namespace vorn::cmd
