// Whether a Client's requests share their connections to the platform.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/client.h"
#include "http/kept_connections.h"
#include "support/counting_http_server.h"

namespace vorn::client {
namespace {

using testing::CountingHttpServer;

TEST(ConnectionsTest, RequestsShareTheConnectionsTheClientIsGiven) {
  struct Case {
    std::string name;
    bool kept;
    int wantConnections;
  };
  constexpr int kRequests = 10;
  std::vector<Case> cases = {
      {"kept connections", true, 1},
      {"none given", false, kRequests},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingHttpServer server(R"({"ID": "o1", "Name": "acme"})");
    auto connections = c.kept ? std::make_shared<http::KeptConnections>() : nullptr;
    for (int i = 0; i < kRequests; ++i) {
      // A client per request, as the tool server checks each bearer token.
      Client client(server.url(), auth::SignInServer{server.url(), "client"}, auth::bearerToken("tok"));
      client.setConnections(connections);
      EXPECT_EQ(client.getOrg(Context()).name, "acme");
    }
    EXPECT_EQ(server.requests(), kRequests);
    EXPECT_EQ(server.connections(), c.wantConnections);
  }
}

}  // namespace
}  // namespace vorn::client
