#include <sys/resource.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/mcp/mcp_client.h"
#include "mcp/open_files.h"
#include "support/counting_http_server.h"
#include "support/eventually.h"
#include "support/raw_http.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::RawConnection;
using testing::rawRequest;
using testing::Route;
using testing::rpcLine;
using testing::toolCallLine;

// The server in HTTP mode, with the caller's own sign-in, organisation and
// approval in its environment: none of them may reach the platform.
class McpHttp : public testing::SignedInCommandTest {
 protected:
  McpHttp() { cli_.env("VORN_ORG", "acme").env("VORN_APPROVAL", "ap0"); }

  // Starts the server, the signals in ignored ignored from its start, and
  // gives the port it tells.
  int start(std::vector<std::string> flags = {}, const std::vector<int>& ignored = {}) {
    flags.insert(flags.begin(), {"mcp", "--listen", "127.0.0.1:0"});
    server_ = cli_.start(flags, ignored);
    EXPECT_TRUE(server_->waitForError("/mcp, writes ")) << server_->err();
    std::smatch found;
    std::string err = server_->err();
    if (!std::regex_search(err, found, std::regex("listening on 127\\.0\\.0\\.1:(\\d+)/mcp"))) return 0;
    return std::stoi(found[1]);
  }

  json post(int port, const std::string& line, const std::string& token = "tok") {
    RawConnection connection(port);
    connection.send(
        rawRequest("POST", "/mcp", "Content-Type: application/json\r\nAuthorization: Bearer " + token, line));
    auto reply = connection.reply();
    EXPECT_TRUE(reply);
    if (!reply || reply->status != 200) return nullptr;
    return json::parse(reply->body);
  }

  std::unique_ptr<testing::PipedProcess> server_;
};

TEST_F(McpHttp, ActsWithEachRequestsOwnTokenAlone) {
  serveProjects();
  int port = start();
  EXPECT_EQ(server_->err(), "vornctl mcp: listening on 127.0.0.1:" + std::to_string(port) + "/mcp, writes off\n");
  json reply = post(port, toolCallLine(1, "list_projects"));
  EXPECT_EQ(reply["result"]["content"][0]["text"], "{\n  \"projects\": [\n    \"shop\"\n  ]\n}");
  auto sent = fake_.lastRequest("GET", "/api/v1/projects");
  EXPECT_EQ(sent.header("Authorization"), "Bearer tok");
  EXPECT_FALSE(sent.hasHeader("X-Vorn-Org"));
  EXPECT_FALSE(sent.hasHeader("X-Vorn-Approval"));
}

TEST_F(McpHttp, SendsACallsOwnApprovalOnly) {
  serveProjects();
  fake_.on("POST", "/api/v1/projects/p1/deployments/web/stop").reply(200, "");
  int port = start({"--allow-writes"});
  for (const json& args :
       {json{{"project", "shop"}, {"app", "web"}}, json{{"project", "shop"}, {"app", "web"}, {"approval_id", "ap1"}}}) {
    EXPECT_EQ(post(port, toolCallLine(1, "stop_deployment", args))["result"]["content"][0]["text"], "shop/web stopped");
  }
  auto sent = fake_.requests("POST", "/api/v1/projects/p1/deployments/web/stop");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].hasHeader("X-Vorn-Approval"));
  EXPECT_EQ(sent[1].header("X-Vorn-Approval"), "ap1");
}

TEST_F(McpHttp, ATokenThePlatformRefusesFailsOnlyTheToolCalls) {
  fake_.on("GET", "/api/v1/projects").reply(401, R"({"error": "invalid token"})");
  int port = start();
  EXPECT_EQ(post(port, rpcLine(1, "initialize"), "bad")["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(post(port, rpcLine(2, "ping"), "bad")["result"], json::object());
  EXPECT_EQ(post(port, rpcLine(3, "tools/list"), "bad")["result"]["tools"].size(), 11u);
  json call = post(port, toolCallLine(4, "list_projects"), "bad")["result"];
  EXPECT_EQ(call["isError"], true);
  EXPECT_EQ(call["content"][0]["text"], "invalid token");
}

TEST_F(McpHttp, ReadsALargeBodyOnlyForATokenThePlatformAccepts) {
  fake_.on("GET", "/api/v1/orgs/me").respond([](const testing::RecordedRequest& request) {
    std::string authorization = request.header("Authorization");
    if (authorization == "Bearer tok") return testing::Reply{200, R"({"id": "o1", "name": "acme"})"};
    if (authorization == "Bearer busy") return testing::Reply{502, R"({"error": "bad gateway"})"};
    if (authorization == "Bearer scoped") return testing::Reply{403, R"({"error": "project token"})"};
    return testing::Reply{401, R"({"error": "invalid token"})"};
  });
  serveProjects();
  int port = start();
  const std::string call = toolCallLine(1, "list_projects", {{"pad", std::string(100 << 10, 'x')}});
  struct Case {
    std::string token;
    int status;
  } cases[] = {{"tok", 200}, {"tok", 200}, {"scoped", 200}, {"bad", 401}, {"bad", 401}, {"busy", 503}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    RawConnection connection(port);
    connection.send(
        rawRequest("POST", "/mcp", "Content-Type: application/json\r\nAuthorization: Bearer " + c.token, call));
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
  }
  auto checks = fake_.requests("GET", "/api/v1/orgs/me");
  ASSERT_EQ(checks.size(), 4u) << "one check for each token the platform answered for";
  EXPECT_FALSE(checks[0].hasHeader("X-Vorn-Org"));
  // The organisation of the scoped token's projects is looked up beside its call.
  ASSERT_TRUE(fake_.waitForRequests("GET", "/api/v1/projects", 4));
  auto listings = fake_.requests("GET", "/api/v1/projects");
  ASSERT_EQ(listings.size(), 4u) << "the calls of accepted tokens, and whose the scoped token's body is";
  EXPECT_EQ(listings[2].header("Authorization"), "Bearer scoped");
  EXPECT_EQ(listings[3].header("Authorization"), "Bearer scoped");
}

TEST_F(McpHttp, ServesATokenScopedToProjectsWhileWhoseItIsIsLookedUp) {
  fake_.on("GET", "/api/v1/orgs/me").reply(403, R"({"error": "project token"})");
  Route& projects = fake_.on("GET", "/api/v1/projects");
  testing::Stream& held = projects.stream(200, "application/json");
  projects.reply(200, R"([{"id": "p1", "org_id": "o1", "name": "shop"}])");
  int port = start();
  // Answered without the platform, but large enough to need the check.
  const std::string list = rpcLine(1, "tools/list", {{"pad", std::string(100 << 10, 'x')}});
  json reply = post(port, list, "scoped");
  ASSERT_TRUE(held.waitUntilOpened());
  EXPECT_EQ(reply["result"]["tools"].size(), 11u) << "answered while the platform holds the listing";

  // Once the look-up under way has failed, the next request looks again.
  held.cut();
  EXPECT_TRUE(testing::eventually([&] {
    EXPECT_EQ(post(port, list, "scoped")["result"]["tools"].size(), 11u);
    return fake_.requests("GET", "/api/v1/projects").size() == 2;
  })) << "a listing that failed is not remembered";
  EXPECT_EQ(fake_.requests("GET", "/api/v1/orgs/me").size(), 1u) << "the token's acceptance is";
}

// Connections that wait for a request are closed when a stop begins: the
// sign that the server took the signal.
void keepIdle(RawConnection& connection) {
  connection.send(rawRequest("GET", "/healthz", ""));
  EXPECT_TRUE(connection.reply());
}

TEST_F(McpHttp, AStopAnswersTheCallsInFlightAndThenEnds) {
  Route& projects = fake_.on("GET", "/api/v1/projects");
  std::vector<testing::Stream*> held;
  for (int n = 0; n < 3; ++n) held.push_back(&projects.stream(200, "application/json"));
  int port = start();
  RawConnection idle(port);
  keepIdle(idle);
  std::vector<std::unique_ptr<RawConnection>> calls;
  for (int id = 1; id <= 3; ++id) {
    calls.push_back(std::make_unique<RawConnection>(port));
    calls.back()->send(rawRequest("POST", "/mcp", "Content-Type: application/json\r\nAuthorization: Bearer tok",
                                  toolCallLine(id, "list_projects")));
  }
  ASSERT_TRUE(fake_.waitForRequests("GET", "/api/v1/projects", 3));

  server_->signal(SIGTERM);
  ASSERT_TRUE(idle.closedByServer());
  for (testing::Stream* stream : held) {
    stream->write(testing::kShopProjects);
    stream->finish();
  }
  for (auto& call : calls) {
    auto reply = call->reply();
    ASSERT_TRUE(reply) << "answered after the stop began";
    EXPECT_EQ(json::parse(reply->body)["result"]["content"][0]["text"], "{\n  \"projects\": [\n    \"shop\"\n  ]\n}");
  }
  EXPECT_EQ(server_->wait(), 0);
}

// It ends as a stop does, not by the signal: the stop's own end still runs.
TEST_F(McpHttp, ASecondStopEndsItWithoutWaitingForTheCallsInFlight) {
  testing::Stream& held = fake_.on("GET", "/api/v1/projects").stream(200, "application/json");
  int port = start();
  RawConnection idle(port);
  keepIdle(idle);
  RawConnection call(port);
  call.send(rawRequest("POST", "/mcp", "Content-Type: application/json\r\nAuthorization: Bearer tok",
                       toolCallLine(1, "list_projects")));
  ASSERT_TRUE(held.waitUntilOpened());

  server_->signal(SIGINT);
  ASSERT_TRUE(idle.closedByServer());
  server_->signal(SIGHUP);
  EXPECT_EQ(server_->wait(), 0);
  EXPECT_FALSE(call.reply()) << "the call in flight was not waited for";
}

// Started to ignore a signal (nohup, a background job of a shell), the
// server goes on serving through it, and a signal with its default action
// stops it as ever. Had it taken the ignored one, it would take the stop
// for a second one and end at once.
TEST_F(McpHttp, ASignalIgnoredAtItsStartLeavesItServing) {
  struct Case {
    const char* name;
    std::vector<int> ignored;
    int stop;
  } cases[] = {
      {"nohup", {SIGHUP}, SIGINT},
      {"a background job of a shell", {SIGINT}, SIGTERM},
      {"both", {SIGHUP, SIGINT}, SIGTERM},
      {"termination ignored", {SIGTERM}, SIGHUP},
      {"none ignored", {}, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int port = start({}, c.ignored);
    RawConnection idle(port);
    keepIdle(idle);
    for (int signal : c.ignored) server_->signal(signal);
    keepIdle(idle);  // still serving
    server_->signal(c.stop);
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_EQ(server_->wait(), 0) << "stopped once, through its orderly end";
  }
}

// Heads from 8 addresses, 8 each (all a peer may have checked at once),
// each declaring a body of 4 MiB with a token of its own.
std::vector<std::unique_ptr<RawConnection>> askFromEightAddresses(int port, const std::string& tokens,
                                                                  const std::string& fields = "") {
  std::vector<std::unique_ptr<RawConnection>> asking;
  for (int address = 2; address < 10; ++address) {
    std::string from = "127.0.0." + std::to_string(address);
    for (int n = 0; n < 8; ++n) {
      asking.push_back(std::make_unique<RawConnection>(port, from.c_str()));
      asking.back()->send("POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
                          tokens + "-" + from + "-" + std::to_string(n) + "\r\nContent-Length: 4194304\r\n" + fields +
                          "\r\n");
    }
  }
  return asking;
}

// A platform that holds its replies; a crowd whose checks it works on
// leaves, and newcomers ask. The server sends a check only once one of
// those ends, so that the platform never works on more than the server's 64
// at once, and a check left by its askers goes on to its end, keeping its
// connection for the next.
TEST_F(McpHttp, ChecksAtThePlatformStayWithinTheCapAsTheirAskersLeaveAndKeepTheirConnections) {
  testing::CountingHttpServer platform(R"({"id": "o1", "name": "acme"})");
  cli_.env("VORN_API_URL", platform.url());
  platform.holdReplies();
  int port = start();
  auto crowd = askFromEightAddresses(port, "crowd");
  ASSERT_TRUE(testing::eventually([&] { return platform.inFlight() == 64; }));
  for (auto& member : crowd) member->closeSendingSide();
  for (auto& member : crowd) ASSERT_TRUE(member->closedByServer()) << "seen to leave";

  auto newcomers = askFromEightAddresses(port, "newcomer", "Expect: 100-continue\r\n");
  for (int released = 1; released <= 64; ++released) {
    platform.releaseOne();
    ASSERT_TRUE(testing::eventually([&] { return platform.requests() >= 64 + released; }));
  }
  platform.releaseAll();
  for (auto& newcomer : newcomers) {
    auto reply = newcomer->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 100) << "accepted: the body may come";
  }
  EXPECT_EQ(platform.mostInFlight(), 64) << "a newcomer's check went only as one ended";
  EXPECT_EQ(platform.connections(), 64) << "the newcomers' checks went on the connections of those left";
}

// A long-running server takes the open files it may have. Short of what its
// connections need, it holds as many as leave room for the platform's, and
// closes an idle one for a newcomer rather than failing to take it in.
TEST_F(McpHttp, TakesTheOpenFilesItMayAndHoldsNoMoreConnectionsThanTheyAllow) {
  rlimit ours{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ours), 0);
  ASSERT_GT(ours.rlim_max, 600u);
  cli_.before("ulimit -Sn 600");
  start();
  EXPECT_EQ(server_->openFilesLimits().first, static_cast<long>(ours.rlim_max)) << "raised to the hard limit";
  EXPECT_EQ(server_->err().find("open files are limited") != std::string::npos,
            ours.rlim_max < mcp::kMaxConnections + mcp::kDescriptorsBesideConnections)
      << "told only when short";

  cli_.before("ulimit -n 600");
  int port = start();
  EXPECT_EQ(server_->openFilesLimits(), (std::pair<long, long>(600, 600)));
  EXPECT_NE(server_->err().find(
                R"("level":"WARN","msg":"open files are limited to 600, below the 2504 that 2048 connections need )"
                R"(beside the platform's: holding at most 144 connections at once; raise the hard limit of open files )"
                R"((ulimit -Hn, or LimitNOFILE for a service) to hold more"})"),
            std::string::npos)
      << server_->err();
  // More kept alive after a reply than its descriptors could hold.
  std::vector<std::unique_ptr<RawConnection>> kept;
  for (int n = 0; n < 600; ++n) {
    kept.push_back(std::make_unique<RawConnection>(port));
    kept.back()->send(rawRequest("GET", "/healthz", ""));
    ASSERT_TRUE(kept.back()->reply()) << "newcomer " << n;
  }
  EXPECT_TRUE(kept.front()->closedByServer()) << "the oldest, for a newcomer";
  EXPECT_FALSE(kept.back()->hasBytes()) << "the newest stays";
}

TEST_F(McpHttp, AnAddressItCannotUseGivesOnlyTheError) {
  serveProjects().optional();
  std::string inUse = "127.0.0.1:" + std::to_string(start());
  struct Case {
    std::string address;
    std::string err;
  } cases[] = {
      {inUse, "Error: listen on \"" + inUse + "\": Address already in use\n"},
      {":65537",
       "Error: listen on \":65537\": the port \"65537\" is not a number from 0 to 65535; give one such as :8080\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto result = cli_.run({"mcp", "--listen", c.address});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
}  // namespace vorn::cmd
