#include "mcp/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/error.h"
#include "mcp/serve.h"
#include "support/eventually.h"
#include "support/raw_http.h"

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using vorn::testing::eventually;
using vorn::testing::RawConnection;
using vorn::testing::rawRequest;

constexpr const char* kJson = "Content-Type: application/json";
constexpr const char* kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";

std::string withToken(const std::string& headers) { return headers + "\r\nAuthorization: Bearer t"; }

// A ping whose body is exactly `bytes` long.
std::string pingBody(size_t bytes) {
  std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
  return body + std::string(bytes - body.size() - 2, 'x') + "\"}";
}

// The server on 127.0.0.1 with an OS-chosen port, serving on a thread of its
// own until the test ends. Its one tool waits until its call is cancelled.
class HttpServe : public ::testing::Test {
 protected:
  explicit HttpServe(HttpTimeouts timeouts = {}) : server_(handler(), timeouts) {
    server_.listen("127.0.0.1:0");
    serving_ = std::thread([this] {
      try {
        server_.serve(ctx_);
      } catch (const Error& e) {
        serveError_ = e.message();
      }
    });
  }
  ~HttpServe() override {
    ctx_.cancel();
    if (serving_.joinable()) serving_.join();
  }

  HTTPHandler handler() {
    return HTTPHandler(
        [this](const HttpRequest& request) {
          bearerToken(request);
          ++builds_;
          auto server = std::make_unique<Server>("vornctl", "v1", "");
          server->add({.name = "wait", .description = "", .handler = [this](const Context& ctx, const Arguments&) {
                         waiting_ = true;
                         while (ctx.sleepFor(1h)) {
                         }
                         cancelled_ = ctx.cancelled();
                         return ToolResult::text("ended");
                       }});
          return server;
        },
        {"https://app.example/"});
  }

  std::optional<testing::RawReply> exchange(const std::string& request) {
    RawConnection connection(server_.port());
    connection.send(request);
    return connection.reply();
  }

  Context ctx_ = Context().withCancel();
  HttpServer server_;
  std::thread serving_;
  std::string serveError_;
  std::atomic<int> builds_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> cancelled_{false};
};

TEST_F(HttpServe, RefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;
    std::string extraHeader;  // "name: value" in lower case
  } cases[] = {
      {"the method first", rawRequest("GET", "/mcp", "Origin: https://evil.example"), 405,
       "use POST with one JSON-RPC message\n", "allow: POST"},
      {"the origin before the token",
       rawRequest("POST", "/mcp", "Origin: https://evil.example\r\n" + std::string(kJson), kPing), 403,
       "origin not allowed\n", ""},
      {"an opaque origin", rawRequest("POST", "/mcp", withToken("Origin: null\r\n" + std::string(kJson)), kPing), 403,
       "origin not allowed\n", ""},
      {"an origin ending in a slash",
       rawRequest("POST", "/mcp", withToken("Origin: https://app.example/\r\n" + std::string(kJson)), kPing), 403,
       "origin not allowed\n", ""},
      {"the content type before the token",
       rawRequest("POST", "/mcp", "Origin: https://APP.example\r\nContent-Type: text/plain", kPing), 415,
       "content type must be application/json\n", ""},
      {"a content type in capitals", rawRequest("POST", "/mcp", withToken("Content-Type: Application/JSON"), kPing),
       415, "content type must be application/json\n", ""},
      {"no token", rawRequest("POST", "/mcp", "Content-Type: application/json; charset=utf-8", kPing), 401,
       "a bearer token is required\n", R"(www-authenticate: Bearer realm="vornctl mcp")"},
      {"the scheme word and blanks",
       rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer    ", kPing), 401,
       "a bearer token is required\n", ""},
      {"another scheme", rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Basic dDp0", kPing), 401,
       "a bearer token is required\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reply = exchange(c.request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
    EXPECT_EQ(reply->header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply->header("x-content-type-options"), "nosniff");
    if (!c.extraHeader.empty()) {
      auto colon = c.extraHeader.find(": ");
      EXPECT_EQ(reply->header(c.extraHeader.substr(0, colon)), c.extraHeader.substr(colon + 2));
    }
  }
  EXPECT_EQ(builds_, 0);
}

TEST_F(HttpServe, AnswersRequestsAndNotificationsOnOneConnection) {
  RawConnection connection(server_.port());
  connection.send(rawRequest("POST", "/mcp",
                             "Origin: https://App.Example\r\nauthorization: bearer t\r\n" + std::string(kJson), kPing));
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->header("content-type"), "application/json");
  EXPECT_EQ(reply->body, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n");

  connection.send(
      rawRequest("POST", "/mcp", withToken(kJson), R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
  reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 202);
  EXPECT_EQ(reply->body, "");
  EXPECT_EQ(builds_, 2) << "each request gets a server of its own";
}

TEST_F(HttpServe, HealthAndOtherPathsNeedNoToken) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    auto reply = exchange(rawRequest(method, "/healthz?x=1", ""));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");
  }
  auto reply = exchange(rawRequest("POST", "/other", withToken(kJson), kPing));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
}

TEST_F(HttpServe, RefusesWhatIsNoHttpAndHeadsTooLarge) {
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"no HTTP", "HELLO THERE\r\n\r\n", 400},
      {"a head over a mebibyte", rawRequest("GET", "/healthz", "X-Big: " + std::string(1 << 20, 'x')), 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.request);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_TRUE(connection.closedByServer());
  }
}

TEST_F(HttpServe, TakesABodyOfFourMebibytesAndNoMore) {
  auto reply = exchange(rawRequest("POST", "/mcp", withToken(kJson), pingBody(kMaxMessageBytes)));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);

  RawConnection connection(server_.port());
  connection.send(rawRequest("POST", "/mcp", withToken(kJson), pingBody(kMaxMessageBytes + 1)));
  reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  EXPECT_EQ(reply->body, "message too large\n");
  EXPECT_TRUE(connection.closedByServer()) << "the rest of the body is never read as a request";
}

TEST_F(HttpServe, ARefusalBeforeTheBodyClosesTheConnection) {
  RawConnection connection(server_.port());
  std::string head =
      "POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(5 << 20) +
      "\r\n\r\n";
  connection.send(head + std::string(64 << 10, ' '));
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401) << "the body is read only once the token is accepted";
  EXPECT_TRUE(connection.closedByServer());

  RawConnection smuggler(server_.port());
  smuggler.send(rawRequest("GET", "/mcp", "", rawRequest("GET", "/healthz", "")));
  reply = smuggler.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 405);
  EXPECT_TRUE(smuggler.closedByServer()) << "an unread body is not served as the next request";
}

TEST_F(HttpServe, AClientThatGoesAwayCancelsItsToolCalls) {
  RawConnection connection(server_.port());
  connection.send(rawRequest("POST", "/mcp", withToken(kJson),
                             R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"wait"}})"));
  ASSERT_TRUE(eventually([&] { return waiting_.load(); }));
  connection.close();
  EXPECT_TRUE(eventually([&] { return cancelled_.load(); }));
}

TEST_F(HttpServe, EndsWhenItsContextEnds) {
  RawConnection idle(server_.port());
  ASSERT_TRUE(idle.send(rawRequest("GET", "/healthz", "")));
  ASSERT_TRUE(idle.reply());
  ctx_.cancel();
  serving_.join();
  EXPECT_EQ(serveError_, "");
  EXPECT_TRUE(idle.closedByServer()) << "idle connections are closed";
}

// Each phase has one deadline for all its reads; a peer that trickles bytes
// does not keep extending it.
class HttpDeadlines : public HttpServe {
 protected:
  HttpDeadlines() : HttpServe({.readHeader = 2s, .read = 4s, .write = 10s, .idle = 1s, .shutdown = 5s}) {}

  // Sends a byte now and then until the server closes the connection; false
  // when it never did.
  static bool trickleUntilClosed(RawConnection& connection) {
    return eventually([&] { return !connection.send(" "); }) || connection.closedByServer();
  }
};

TEST_F(HttpDeadlines, AHeadThatTricklesIsCutOff) {
  RawConnection connection(server_.port());
  connection.send("POST /mcp HTTP/1.1\r\nX-Slow: ");
  EXPECT_TRUE(trickleUntilClosed(connection));
}

TEST_F(HttpDeadlines, ABodyThatTricklesIsRefused) {
  RawConnection connection(server_.port());
  connection.send(
      "POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer t\r\n"
      "Content-Length: 100000\r\n\r\n{");
  EXPECT_TRUE(trickleUntilClosed(connection));
}

TEST_F(HttpDeadlines, AnIdleConnectionIsClosed) {
  RawConnection connection(server_.port());
  connection.send(rawRequest("GET", "/healthz", ""));
  ASSERT_TRUE(connection.reply());
  EXPECT_TRUE(connection.closedByServer());
}

TEST(HttpListen, TellsTheAddressItCannotUse) {
  HttpServer first(HTTPHandler({}, {}));
  first.listen("127.0.0.1:0");
  HttpServer second(HTTPHandler({}, {}));
  std::string address = "127.0.0.1:" + std::to_string(first.port());
  try {
    second.listen(address);
    FAIL() << "the address is in use";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "listen on \"" + address + "\": Address already in use");
  }
  EXPECT_EQ(withPort(":0", 8080), ":8080");
  EXPECT_EQ(withPort("[::1]:0", 8080), "[::1]:8080");
}

}  // namespace
}  // namespace vorn::mcp
