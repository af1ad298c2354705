/*
 * Runs a real HttpServer on a loopback port and talks to it in raw bytes, so that framing, order
 * of checks, deadlines and closing are seen as a client sees them. The HttpServe fixture serves on
 * a second thread and stands in for the platform: its tools and its token check count themselves
 * in atomics and can block until release(). Tests bring the server into a known state by waiting
 * on those counters and on the two shared budgets, then act and compare replies. Derived fixtures
 * change only deadlines, budgets or the connection cap.
 */
#include "mcp/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/error.h"
#include "mcp/http_request_parser.h"
#include "mcp/open_descriptors.h"
#include "mcp/ping_request.h"
#include "mcp/serve.h"
#include "support/eventually.h"
#include "support/raw_http.h"

namespace vorn::mcp {
namespace {

using namespace std::chrono_literals;
using vorn::testing::eventually;
using vorn::testing::openDescriptors;
using vorn::testing::RawConnection;
using vorn::testing::rawRequest;

// A whole field line without its line end: what is joined after it must bring the CR LF first, as
// withToken does.
constexpr const char* kJson = "Content-Type: application/json";
using testing::kPing;

std::string withToken(const std::string& headers) { return headers + "\r\nAuthorization: Bearer t"; }

// A ping whose body is exactly `bytes` long.
std::string pingBody(size_t bytes) {
  // This opening is 47 bytes long and the closing quote and brace take 2, so 49 is the least size
  // that can be asked for; below that the subtraction wraps around. For 100 bytes the padding is
  // 51.
  std::string body = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
  return body + std::string(bytes - body.size() - 2, 'x') + "\"}";
}

// Deadlines past any wait of a test, and the given pace for bodies.
HttpTimeouts deadlinesAnHourAway(BodyPaceRule bodyPace = {}) {
  // The span for checks is not set here and keeps its default. The shutdown span stays short, so
  // that a fixture can still end when a request hangs.
  return {.readHeader = 1h, .read = 1h, .write = 1h, .idle = 1h, .shutdown = 5s, .bodyPace = bodyPace};
}

// The server on 127.0.0.1 with an OS-chosen port, serving on a thread of its
// own until the test ends. Its tool "wait" waits until its call is
// cancelled; "held" stands for a slow platform: it holds every call until
// the test releases them all.
class HttpServe : public ::testing::Test {
 protected:
  // Makes the budget from a number of bytes and hands it to the constructor below, which a fixture
  // calls directly when it wants a budget built another way.
  explicit HttpServe(HttpTimeouts timeouts = {}, size_t requestMemory = kRequestMemoryBytes,
                     size_t maxConnections = kMaxConnections, PolicyClock policyClock = std::chrono::steady_clock::now)
      : HttpServe(timeouts, std::make_shared<RoomBudget>(requestMemory), maxConnections, std::move(policyClock)) {}
  HttpServe(HttpTimeouts timeouts, std::shared_ptr<RoomBudget> requestMemory, size_t maxConnections = kMaxConnections,
            PolicyClock policyClock = std::chrono::steady_clock::now)
      : requestMemory_(std::move(requestMemory)),
        connectionSlots_(std::make_shared<RoomBudget>(maxConnections)),
        server_(handler(), timeouts, requestMemory_, connectionSlots_, std::move(policyClock)) {
    // Listening comes before the thread starts, so port() is known once the constructor is done
    // and a test can connect at once, even if serve() has not begun to run.
    server_.listen("127.0.0.1:0");
    serving_ = std::thread([this] {
      try {
        server_.serve(ctx_);
      } catch (const Error& e) {
        // Written on the serving thread, so a test reads it only after joining that thread. Only
        // Error is caught: anything else that left serve() would end the whole test process.
        serveError_ = e.message();
      }
    });
  }
  ~HttpServe() override {
    // Release comes first, because a held tool call or check waits on the future alone and takes
    // no notice of cancellation; the join could otherwise wait for it for ever.
    release();
    ctx_.cancel();
    // Some tests join the thread themselves to look at serveError_, and joining a second time
    // would throw.
    if (serving_.joinable()) serving_.join();
  }

  // Used both for the handler's standing server and for the ones built per tool call. The tools
  // capture the fixture, so their counters are shared by all servers made here.
  std::unique_ptr<Server> makeServer() {
    auto server = std::make_unique<Server>("vornctl", "v1", "");
    server->add({.name = "wait", .description = "", .handler = [this](const Context& ctx, const Arguments&) {
                   // Set before the wait begins, so that a test can cancel knowing that the call
                   // is already running.
                   waiting_ = true;
                   // An hour that passes in full only starts the next one; the loop is left when
                   // sleepFor gives false, and the line after it records whether cancellation was
                   // the cause.
                   while (ctx.sleepFor(1h)) {
                   }
                   cancelled_ = ctx.cancelled();
                   return ToolResult::text("ended");
                 }});
    server->add({.name = "held", .description = "", .handler = [this](const Context&, const Arguments&) {
                   // Goes up when a call starts and never down, so tests compare it with the
                   // number of calls begun so far, not with those still running.
                   ++held_;
                   released_.wait();
                   return ToolResult::text("released");
                 }});
    return server;
  }

  // Called while server_ is being initialised, when the fields declared after it do not exist yet.
  // It may therefore capture this but must not touch those fields; the lambdas use them only once
  // requests arrive.
  HTTPHandler handler() {
    // The first server answers what needs no platform, such as a ping; the factory after it makes
    // one for each tool call. The allowed origin is configured with a trailing slash, yet requests
    // match it without one, and the refusal table shows that a request's own origin may not have
    // it.
    return HTTPHandler(
        makeServer(),
        [this](const HttpRequest& request) {
          // Both failures come before the count, so builds_ holds only servers really made. An int
          // is no std::exception, which makes the server show what it does with a throw of unknown
          // type.
          if (request.header("X-Fail") == "not an exception") throw 42;
          if (request.header("X-Fail") == "an error") throw Error("no tools today");
          ++builds_;
          return makeServer();
        },
        {"https://app.example/"}, [this](const Context&, const std::string& token) { return checkBearer(token); });
  }

  // The stand-in platform: it accepts the tokens "t" and "t2" of the
  // organisation o1, "u" of o2, "p1" to "p4" naming none (as for tokens
  // scoped to a project), and every "held-…" of o3 once the test releases
  // them all; it cannot say for "unsure" and refuses any other.
  BearerVerdict checkBearer(const std::string& token) {
    // Counted before the verdict, so refused, unknown and still held checks are in it too.
    ++bearerChecks_;
    {
      // Checks run on several threads at once. The lock covers the push alone: kept across the
      // wait below, it would stop every other check at this point and the tests could never see 8
      // held together.
      std::lock_guard lock(checkedMutex_);
      checked_.push_back(token);
    }
    if (token.starts_with("held-")) {
      // Raised before the wait, so a test that sees 8 here knows that 8 checks are inside the
      // platform, not merely asked for. After release() these tokens are accepted without a pause.
      ++heldChecks_;
      released_.wait();
      return {BearerStanding::accepted, "o3"};
    }
    // Gives a standing without an organisation, so the server must find another payer for the
    // body. A name such as "p5" is not among these and falls through to the refusal.
    if (token.size() == 2 && token[0] == 'p' && token[1] >= '1' && token[1] <= '4') return BearerStanding::accepted;
    if (token == "t" || token == "t2") return {BearerStanding::accepted, "o1"};
    if (token == "u") return {BearerStanding::accepted, "o2"};
    return token == "unsure" ? BearerStanding::unknown : BearerStanding::refused;
  }

  void release() {
    // A promise can be fulfilled only once, and a second set_value would throw. The exchange lets
    // a test release early and the destructor call this again.
    if (!releasedOnce_.exchange(true)) release_.set_value();
  }

  // Uses a connection of its own for the one request, so nothing left over from an earlier
  // exchange can affect it. The result is empty when no reply came, which callers must check
  // before they look into it.
  std::optional<testing::RawReply> exchange(const std::string& request) {
    RawConnection connection(server_.port());
    connection.send(request);
    return connection.reply();
  }

  Context ctx_ = Context().withCancel();
  std::promise<void> release_;
  // Shared, so that any number of held calls and checks wait for the one release.
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<bool> releasedOnce_{false};
  // The same budget the server draws on: tests read what is held or waiting, and can take room
  // themselves to make the server run short. It must be declared before server_, which is built
  // from it, as must the slots below.
  std::shared_ptr<RoomBudget> requestMemory_;
  // One unit for each connection, so held() tells how many the server still has, and waiting()
  // whether a newcomer is kept out.
  std::shared_ptr<RoomBudget> connectionSlots_;
  HttpServer server_;
  std::thread serving_;
  std::string serveError_;
  std::atomic<int> builds_{0};
  std::atomic<int> bearerChecks_{0};
  std::atomic<int> heldChecks_{0};
  std::mutex checkedMutex_;
  std::vector<std::string> checked_;  // the tokens checked, in order
  std::atomic<int> held_{0};
  std::atomic<bool> waiting_{false};
  std::atomic<bool> cancelled_{false};
};

// Most requests here fail more than one check, and the reply shows which came first: the GET also
// has a foreign origin and no token, the foreign origin comes without a token, and so does the
// wrong content type. The order kept is method, origin, content type, token.
TEST_F(HttpServe, RefusesInTheOrderOfItsChecks) {
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;
    // Left empty where the case makes no claim about a further field.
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
      // Splits at the first ": ", so the value may hold colons of its own; the 2 skips the
      // separator.
      auto colon = c.extraHeader.find(": ");
      EXPECT_EQ(reply->header(c.extraHeader.substr(0, colon)), c.extraHeader.substr(colon + 2));
    }
  }
  // All these refusals come before a tool server is made for the request.
  EXPECT_EQ(builds_, 0);
}

TEST_F(HttpServe, AnswersRequestsAndNotificationsOnOneConnection) {
  RawConnection connection(server_.port());
  // Mixed case in the origin, the field name and the scheme word must all be accepted, unlike the
  // media type, whose capitals are refused in the table above.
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
  // A notification has no id to answer, so the reply only says it was taken, and its body must be
  // empty for the client to stay in step on this connection.
  EXPECT_EQ(reply->status, 202);
  EXPECT_EQ(reply->body, "");
  EXPECT_EQ(builds_, 0) << "what needs no platform needs no server of its own";
}

TEST_F(HttpServe, HealthAndOtherPathsNeedNoToken) {
  for (const char* method : {"GET", "POST", "DELETE"}) {
    // The query is not part of the route, and no method is refused here, unlike on /mcp.
    auto reply = exchange(rawRequest(method, "/healthz?x=1", ""));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");
  }
  // Sent with a good token and content type, so that only the path can be the reason for the 404.
  auto reply = exchange(rawRequest("POST", "/other", withToken(kJson), kPing));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
}

TEST_F(HttpServe, RoutesATargetInAbsoluteFormByItsPath) {
  // A client that speaks through a proxy names the whole URL in its request line. The cases show
  // that the scheme may be in capitals but must be one of HTTP, that the path must match exactly,
  // with no trailing slash, and that a URL without a path is not taken for /mcp.
  std::string authority = "127.0.0.1:" + std::to_string(server_.port());
  struct Case {
    std::string target;
    int status;
    std::string body;
  } cases[] = {
      {"http://" + authority + "/mcp", 200, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n"},
      {"HTTPS://" + authority + "/healthz?probe=1", 200, "ok"},
      {"http://" + authority + "/mcp/", 404, "404 page not found\n"},
      {"http://" + authority, 404, "404 page not found\n"},
      {"ftp://" + authority + "/mcp", 404, "404 page not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto reply = exchange(rawRequest("POST", c.target, withToken(kJson), kPing));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
  }
}

// A head with one field of the given name and value.
std::string headWithField(const std::string& name, const std::string& value) {
  return "GET /healthz HTTP/1.1\r\nHost: x\r\n" + name + ": " + value + "\r\n\r\n";
}

// A head of exactly `bytes` bytes, its fields each well below a field's limit.
std::string headOfSize(size_t bytes) {
  std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
  const std::string end = "\r\n";
  for (int n = 0; head.size() + end.size() < bytes; ++n) {
    std::string field = "X-" + std::to_string(n) + ": ";
    // Room for this field's value: what is left after the blank line that ends the head, the
    // field's name and its own CR LF. The size asked for must leave space for the last name, or
    // the subtraction wraps. For 1 MiB the last field is X-261 with 2294 bytes, which fills the
    // head exactly.
    size_t room = bytes - head.size() - end.size() - field.size() - 2;
    head += field + std::string(std::min<size_t>(room, 4000), 'x') + "\r\n";
  }
  return head + end;
}

// A head of `count` fields, each as small as a field can be.
std::string headOfFields(size_t count) {
  std::string head = "GET /healthz HTTP/1.1\r\nHost: x\r\n";
  // Counts from 1 because Host is already one of the fields. Each of these has a one-letter name
  // and no value, four bytes with its line end, so the number of fields reaches its limit long
  // before the size does.
  for (size_t n = 1; n < count; ++n) head += "a:\r\n";
  return head + "\r\n";
}

TEST_F(HttpServe, AnswersHostileHeadsAndKeepsServing) {
  const std::string big(1 << 20, 'x');
  // The cases stand in pairs on either side of a limit: 65,533 bytes pass and 65,534 do not, for a
  // name as for a value, and likewise one byte more in the whole head or one field more than
  // kMaxFields.
  struct Case {
    const char* name;
    std::string request;
    int status;
  } cases[] = {
      {"no HTTP", "HELLO THERE\r\n\r\n", 400},
      {"a field value of 65,533 bytes", headWithField("X-Pad", std::string(65533, 'x')), 200},
      {"a field value of 65,534 bytes", headWithField("X-Pad", std::string(65534, 'x')), 431},
      {"a field value of a mebibyte", headWithField("X-Pad", big), 431},
      {"a field name of 65,533 bytes", headWithField(std::string(65533, 'N'), "v"), 200},
      {"a field name of 65,534 bytes", headWithField(std::string(65534, 'N'), "v"), 431},
      {"a field name of a mebibyte", headWithField(big, "v"), 431},
      {"a head at the limit", headOfSize(1 << 20), 200},
      {"a head just over the limit", headOfSize((1 << 20) + 1), 431},
      {"a head of as many fields as taken", headOfFields(kMaxFields), 200},
      {"a head of one field more", headOfFields(kMaxFields + 1), 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.request);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    // A head that was refused part way leaves the rest of its bytes in the stream, where no next
    // request can be told from them; so the server must close.
    if (c.status != 200) {
      EXPECT_TRUE(connection.closedByServer());
    }
    // Asked on a new connection, since the refused one is gone.
    auto next = exchange(rawRequest("GET", "/healthz", ""));
    ASSERT_TRUE(next) << "the server still serves";
    EXPECT_EQ(next->status, 200);
  }
}

TEST_F(HttpServe, AHeadTakesRoomInTheBudgetOnlyPastItsAllowance) {
  struct Case {
    // The third head is only 510 bytes long, yet it takes room as the one of 48 KiB does: its 120
    // fields count as well, not its bytes on the wire alone.
    const char* name;
    std::string head;
    bool takesRoom;
  } cases[] = {
      // First, while nothing has ever held room.
      {"a head of 12 KiB", headWithField("X-Pad", std::string(12 << 10, 'x')), false},
      {"a head of 48 KiB", headWithField("X-Pad", std::string(48 << 10, 'x')), true},
      {"a head of a few bytes in each of 120 fields", headOfFields(120), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    // Holds back the final empty line, so that the server has read the head but cannot answer it,
    // and the room it took stays visible.
    connection.send(c.head.substr(0, c.head.size() - 2));
    if (c.takesRoom) {
      EXPECT_TRUE(eventually([&] { return requestMemory_->held() > 0; })) << "the unfinished head holds room";
    }
    connection.send("\r\n");
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    if (!c.takesRoom) {
      // The peak never goes down again, so this can be asked only of a case that runs before any
      // other has taken room.
      EXPECT_EQ(requestMemory_->peak(), 0u);
    }
    // Polled, because the client may have its reply before the server has given the room back.
    EXPECT_TRUE(eventually([&] { return requestMemory_->held() == 0; }))
        << "its room is given back once it is answered";
  }
}

TEST_F(HttpServe, RefusesTransferCodingsItCannotFrameOrDecode) {
  // The size goes before the data in hexadecimal, and a chunk of size 0 with an empty trailer ends
  // the body.
  const std::string chunkedPing = fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", std::string_view(kPing).size(), kPing);
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  // With chunked not last, or named twice, the end of the body cannot be told, and the answer is
  // 400. With gzip under a final chunked the end is known but the content cannot be read, which is
  // 501. Two fields count as one list in their order.
  struct Case {
    const char* name;
    std::string codings;  // the Transfer-Encoding fields
    int status;
  } cases[] = {
      {"chunked", "Transfer-Encoding: chunked", 200},
      {"chunked in capitals", "Transfer-Encoding: Chunked", 200},
      {"chunked, then identity", "Transfer-Encoding: chunked, identity", 400},
      {"a longer name", "Transfer-Encoding: xchunked", 400},
      {"chunked twice", "Transfer-Encoding: chunked, chunked", 400},
      {"no chunked at all", "Transfer-Encoding: identity", 400},
      {"gzip, then chunked", "Transfer-Encoding: gzip, chunked", 501},
      {"gzip, then chunked in two fields", "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked", 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    // The same well-formed chunks follow in every case, so only the coding fields decide the
    // outcome.
    connection.send("POST /mcp HTTP/1.1\r\nHost: x\r\n" + withToken(kJson) + "\r\n" + c.codings + "\r\n\r\n" +
                    chunkedPing);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(reply->body, pong);
    } else {
      EXPECT_TRUE(connection.closedByServer()) << "the chunks are never read as a request";
    }
  }
}

// Requests whose framing or fields are wrong are answered as soon as that is
// seen: a wait for a deadline of an hour would outlast the test's own.
class HttpFraming : public HttpServe {
 protected:
  HttpFraming() : HttpServe(deadlinesAnHourAway()) {}
};

// A POST /mcp with a good token, its body in the chunks as given.
std::string chunkedPost(const std::string& chunks) {
  // The chunks are passed on untouched, with whatever sizes and line ends the caller wrote, so
  // that broken framing reaches the server as it is.
  return "POST /mcp HTTP/1.1\r\nHost: x\r\n" + withToken(kJson) + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

// A ping on POST /mcp in the given version, with these fields before its
// content type and length.
std::string pingWithFields(const std::string& version, const std::string& fields) {
  // Each field given must end with its own CR LF, since the content type follows directly. No Host
  // is added, so that a case can leave it out or send two.
  return "POST /mcp " + version + "\r\n" + fields + kJson + "\r\nContent-Length: " +
         std::to_string(std::string_view(kPing).size()) + "\r\n\r\n" + kPing;
}

TEST_F(HttpFraming, AnswersBadFramingAndRepeatedFieldsAtOnce) {
  const std::string ping = kPing;
  const std::string size = fmt::format("{:x}", ping.size());
  // A body of just the limit. Sent as one chunk it is read; the same number of blanks followed by
  // the line "1" is refused, as that line alone takes the sum one byte over.
  const std::string full = pingBody(kMaxMessageBytes);
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  const std::string token = "Authorization: Bearer t\r\n";
  // The size line is enough for a refusal: ffffffffffffffff is the most 64 bits hold, so adding it
  // to a count would wrap, and 500000 in hexadecimal is 5 MiB, of which only 100 bytes are sent.
  // The bare line feeds are each tried at a different place in the framing, because every one of
  // those line ends is read separately.
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string body;
  } cases[] = {
      {"a chunk of the most a size can say", chunkedPost("ffffffffffffffff\r\n"), 413, "message too large\n"},
      {"a chunk of five mebibytes", chunkedPost("500000\r\n" + std::string(100, ' ')), 413, "message too large\n"},
      {"a chunk of the limit", chunkedPost(fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", full.size(), full)), 200, pong},
      {"chunks that add up past the limit",
       chunkedPost(fmt::format("{:x}\r\n{}\r\n1\r\n", full.size(), std::string(full.size(), ' '))), 413,
       "message too large\n"},
      {"a chunk size ended by a bare line feed", chunkedPost(size + "\n" + ping + "\n0\n\n"), 400, "read body\n"},
      {"chunk data ended by a bare line feed", chunkedPost(size + "\r\n" + ping + "\n0\r\n\r\n"), 400,
       "read body\n"},
      {"the last chunk ended by a bare line feed", chunkedPost(size + "\r\n" + ping + "\r\n0\n\n"), 400,
       "read body\n"},
      {"the trailer section ended by a bare line feed", chunkedPost(size + "\r\n" + ping + "\r\n0\r\n\n"), 400,
       "read body\n"},
      {"a chunk extension that never ends", chunkedPost(size + ";x=" + std::string(kMaxChunkLineBytes, 'x')), 400,
       "read body\n"},
      {"HTTP/1.1 without Host", pingWithFields("HTTP/1.1", token), 400,
       "the request has no Host field: HTTP/1.1 requires one\n"},
      {"two Host fields", pingWithFields("HTTP/1.1", "Host: a\r\nhost: b\r\n" + token), 400,
       "the request has 2 Host fields: send one\n"},
      {"HTTP/1.0 without Host", pingWithFields("HTTP/1.0", token), 200, pong},
      {"two Host fields in HTTP/1.0", pingWithFields("HTTP/1.0", "Host: a\r\nHost: a\r\n" + token), 400,
       "the request has 2 Host fields: send one\n"},
      {"two Authorization fields", pingWithFields("HTTP/1.1", "Host: x\r\n" + token + "authorization: Bearer u\r\n"),
       400, "the request has 2 Authorization fields: send one\n"},
      {"an allowed Origin, then another",
       pingWithFields("HTTP/1.1",
                      "Host: x\r\n" + token + "Origin: https://app.example\r\nOrigin: http://evil.example\r\n"),
       400, "the request has 2 Origin fields: send one\n"},
      {"one allowed Origin", pingWithFields("HTTP/1.1", "Host: x\r\n" + token + "Origin: https://app.example\r\n"),
       200, pong},
      {"HTTP/2.0", pingWithFields("HTTP/2.0", "Host: x\r\n" + token), 505,
       "HTTP/2.0 is not supported: send the request in HTTP/1.1\n"},
      {"the preface of HTTP/2", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 505,
       "HTTP/2.0 is not supported: send the request in HTTP/1.1\n"},
      {"HTTP/0.9", pingWithFields("HTTP/0.9", "Host: x\r\n" + token), 505,
       "HTTP/0.9 is not supported: send the request in HTTP/1.1\n"},
      {"HTTP/1.2 without Host, as HTTP/1.1", pingWithFields("HTTP/1.2", token), 400,
       "the request has no Host field: HTTP/1.1 requires one\n"},
      {"a version that is none", pingWithFields("HTTP/2", "Host: x\r\n" + token), 400, "400 Bad Request\n"},
      {"a minor version of two digits", pingWithFields("HTTP/1.10", "Host: x\r\n" + token), 400,
       "400 Bad Request\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.request);
    auto reply = connection.reply();
    // Notes the failure and goes on, where an ASSERT would end the test: the cases after it still
    // run, and the empty reply is not looked into.
    if (!reply) {
      ADD_FAILURE() << "no answer before the test's wait ran out";
      continue;
    }
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
    if (c.status != 200) {
      EXPECT_TRUE(connection.closedByServer()) << "what follows is never read as a request";
    }
  }
  // Includes the case whose body of the full limit was read and answered with 200.
  EXPECT_EQ(requestMemory_->held(), 0u);
}

TEST_F(HttpServe, ServesLaterMinorVersionsAsHttp11AndAsksOnlyHttp11ClientsToGoOn) {
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  // Expect asks the server to say "go on" before the body is sent. HTTP/1.0 knows no interim
  // replies, so its client would take a 100 for the answer itself.
  struct Case {
    const char* version;
    bool expects;    // sends Expect: 100-continue
    bool keptAlive;  // the connection serves a next request
  } cases[] = {
      {"HTTP/1.0", true, false},
      {"HTTP/1.1", true, true},
      {"HTTP/1.2", true, true},
      {"HTTP/1.9", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    RawConnection connection(server_.port());
    std::string fields = "Host: x\r\nAuthorization: Bearer t\r\n";
    if (c.expects) fields += "Expect: 100-continue\r\n";
    connection.send(pingWithFields(c.version, fields));
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    // In this table the versions kept alive are those served as HTTP/1.1, and so the ones that get
    // the interim reply. It must be read off first, or it would be compared with the 200 below.
    if (c.expects && c.keptAlive) {
      EXPECT_EQ(reply->status, 100);
      reply = connection.reply();
      ASSERT_TRUE(reply);
    }
    EXPECT_EQ(reply->status, 200) << "no interim reply to an HTTP/1.0 client";
    EXPECT_EQ(reply->body, pong);
    EXPECT_EQ(reply->header("connection"), "");
    if (c.keptAlive) {
      // Goes without Expect, so the next reply read is the final one.
      connection.send(pingWithFields(c.version, "Host: x\r\nAuthorization: Bearer t\r\n"));
      reply = connection.reply();
      ASSERT_TRUE(reply) << "kept alive as HTTP/1.1 is";
      EXPECT_EQ(reply->body, pong);
    } else {
      EXPECT_TRUE(connection.closedByServer());
    }
  }
}

TEST_F(HttpServe, IgnoresEmptyLinesBeforeARequestLine) {
  const std::string ping = rawRequest("POST", "/mcp", withToken(kJson), kPing);
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  // The cases differ in where the stray line ends fall: in the buffer behind a finished body, in
  // the next send, or with CR at the end of one and LF at the start of the other, which the server
  // must join again.
  struct Case {
    const char* name;
    std::string first;  // sent at once, and answered
    std::string then;   // sent after the first reply
  } cases[] = {
      {"a line end after a body", ping + "\r\n", ping},
      {"a bare line feed after a body", ping + "\n", ping},
      {"several, sent apart", ping + "\r\n\n", "\r\n" + ping},
      {"a line end split from its line feed", ping + "\r", "\n" + ping},
      {"before the first request", "\r\n" + ping, ping},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.first);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, pong);
    // A second good reply shows that the stray bytes were dropped and not read as a broken request
    // line, which would have brought a 400 and a closed connection.
    connection.send(c.then);
    reply = connection.reply();
    ASSERT_TRUE(reply) << "the connection was kept";
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, pong);
  }
}

TEST_F(HttpFraming, ReadsABodyPastTheSmallSizeOnlyForABearerThePlatformAccepts) {
  // One byte past what is read without asking about the token, and so the smallest body that needs
  // a check.
  const std::string large = pingBody(kSmallBodyBytes + 1);
  // A head declaring the large body, with the token given.
  auto declaring = [&](const std::string& token, const std::string& fields = "") {
    // Only the head is sent unless the caller adds the body, so a reply to it proves that the
    // server did not wait for the body before it judged the token.
    return "POST /mcp HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n" + kJson +
           "\r\nContent-Length: " + std::to_string(large.size()) + "\r\n" + fields + "\r\n";
  };
  auto chunkedWith = [&](const std::string& token) {
    return "POST /mcp HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n" + kJson +
           "\r\nTransfer-Encoding: chunked\r\n\r\n" + fmt::format("{:x}\r\n", large.size()) + large;
  };
  const std::string refused = "the platform does not accept this bearer token: send a valid platform token\n";
  const std::string unsure =
      "the platform could not say whether it accepts this bearer token; send this one again in a moment\n";
  // The first case must get its 401 in place of the "100 Continue" it asked for: the client is
  // told before it sends the body. The last shows the other side: a small body is read without a
  // check, and a ping is answered whatever the token.
  struct Case {
    const char* name;
    std::string sent;
    int status;
    std::string body;
    std::string header;  // "name: value" in lower case, or empty
  } cases[] = {
      {"a refused token, asked to go on", declaring("bad", "Expect: 100-continue\r\n"), 401, refused,
       R"(www-authenticate: Bearer realm="vornctl mcp", error="invalid_token")"},
      {"a token the platform cannot say about", declaring("unsure"), 503, unsure, "retry-after: 5"},
      {"a refused token, its chunked body past the small size", chunkedWith("bad"), 401, refused, ""},
      {"a refused token, a small body", rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer bad",
                                                   kPing),
       200, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.sent);
    auto reply = connection.reply();
    ASSERT_TRUE(reply) << "answered at once: this fixture's deadlines are an hour away";
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(reply->body, c.body);
    if (!c.header.empty()) {
      auto colon = c.header.find(": ");
      EXPECT_EQ(reply->header(c.header.substr(0, colon)), c.header.substr(colon + 2));
    }
    // After a refusal the rest of the declared body may still arrive, and closing keeps it from
    // being read as a request.
    if (c.status != 200) {
      EXPECT_TRUE(connection.closedByServer());
    }
  }
  // Asked before the accepted request below, which does take room and would raise the peak for
  // good.
  EXPECT_EQ(requestMemory_->peak(), 0u) << "none of them had room";

  auto accepted = exchange(declaring("t") + large);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
}

TEST_F(HttpServe, ACallerPaysTheCheckOfItsTokenOnce) {
  // Both verdicts must be remembered, the refusal as well as the acceptance: two requests with "t"
  // and two with "bad" make two checks, not four. The replies do not matter here and are dropped.
  for (const char* token : {"t", "t", "bad", "bad"}) {
    SCOPED_TRACE(token);
    exchange(rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer " + token,
                        pingBody(kSmallBodyBytes + 1)));
  }
  EXPECT_EQ(bearerChecks_, 2) << "one for each token";
  exchange(rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer other", kPing));
  EXPECT_EQ(bearerChecks_, 2) << "a small body needs no check";
}

// A head declaring a body of 4 MiB, with the token and the fields given.
std::string declaringHead(const std::string& token, const std::string& fields = "") {
  return "POST /mcp HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n" + kJson +
         "\r\nContent-Length: 4194304\r\n" + fields + "\r\n";
}

TEST_F(HttpServe, APeerThatLeavesWithdrawsItsAskAndItsTurn) {
  // A peer runs at most 8 checks at once: the others wait in line.
  std::vector<std::unique_ptr<RawConnection>> running, waiting;
  for (int n = 0; n < 8; ++n) {
    running.push_back(std::make_unique<RawConnection>(server_.port()));
    running.back()->send(declaringHead("held-run-" + std::to_string(n)));
  }
  // The next four may be sent only now: earlier, one of them could have got a running place in the
  // stead of one of these eight.
  ASSERT_TRUE(eventually([&] { return heldChecks_ == 8; }));
  for (int n = 0; n < 4; ++n) {
    waiting.push_back(std::make_unique<RawConnection>(server_.port()));
    waiting.back()->send(declaringHead("held-gone-" + std::to_string(n)));
  }
  // Eight with a running check and four in line, each with a slot of its own.
  ASSERT_TRUE(eventually([&] { return connectionSlots_->held() == 12; }));

  for (auto& connection : waiting) connection->close();
  EXPECT_TRUE(eventually([&] { return connectionSlots_->held() == 8; }))
      << "the connections whose peers left were let go at once: " << connectionSlots_->held() << " held";
  // This check is still inside the platform and cannot be called back, but the connection must not
  // wait for it: the slots go from 8 to 7 before anything is released.
  running.front()->close();
  EXPECT_TRUE(eventually([&] { return connectionSlots_->held() == 7; })) << "and one whose check runs";

  release();
  for (auto& connection : running) connection->close();
  ASSERT_TRUE(eventually([&] { return connectionSlots_->held() == 0; }));
  // Past every turn that was in line: the peer's next check starts once
  // those before it have, and its reply comes after its check.
  auto after = exchange(rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer t",
                                   pingBody(kSmallBodyBytes + 1)));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  // The platform's threads append to this list, so reading it needs the same lock.
  std::lock_guard lock(checkedMutex_);
  EXPECT_EQ(std::count_if(checked_.begin(), checked_.end(), [](const std::string& token) {
              return token.starts_with("held-gone-");
            }),
            0)
      << "the turns of those who left were never sent";
  // The eight that ran at first and none since; the later check used "t", which is not held.
  EXPECT_EQ(heldChecks_, 8);
}

// The body in chunks of `chunkBytes`, then the last chunk.
std::string inChunks(const std::string& body, size_t chunkBytes) {
  std::string chunks;
  // The step must not be 0, or the loop would never end. A body of 2500 bytes in steps of 1000
  // gives chunks 3e8, 3e8 and 1f4: substr cuts the last one to what is left. An empty body gives
  // the closing chunk alone.
  for (size_t at = 0; at < body.size(); at += chunkBytes) {
    std::string_view chunk = std::string_view(body).substr(at, chunkBytes);
    chunks += fmt::format("{:x}\r\n{}\r\n", chunk.size(), chunk);
  }
  return chunks + "0\r\n\r\n";
}

TEST_F(HttpServe, JudgesTheSmallSizeByTheBodysOwnBytesWhateverItsFraming) {
  // The third case tells the body from its framing: a chunk of 1000 bytes carries 7 more for its
  // size and line ends, so the 6 bytes the body is short of the limit are used up on the wire, and
  // still no check may be made. In the last case the limit is passed only by a second chunk of one
  // byte.
  struct Case {
    const char* name;
    size_t bytes;
    size_t chunkBytes;  // 0: sent with its Content-Length
    bool checked;       // the token was checked before the body was read on
  } cases[] = {
      {"the small size", kSmallBodyBytes, 0, false},
      {"the small size in one chunk", kSmallBodyBytes, kSmallBodyBytes, false},
      {"just under it in chunks of a kilobyte", kSmallBodyBytes - 6, 1000, false},
      {"one byte more", kSmallBodyBytes + 1, 0, true},
      {"one byte more in one chunk", kSmallBodyBytes + 1, kSmallBodyBytes + 1, true},
      {"one byte more in a last chunk of its own", kSmallBodyBytes + 1, kSmallBodyBytes, true},
  };
  int token = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refused, and each its own, so that its check counts and shows.
    std::string fields = std::string(kJson) + "\r\nAuthorization: Bearer refused-" + std::to_string(token++);
    std::string body = pingBody(c.bytes);
    std::string request = c.chunkBytes == 0 ? rawRequest("POST", "/mcp", fields, body)
                                            : "POST /mcp HTTP/1.1\r\nHost: x\r\n" + fields +
                                                  "\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                  inChunks(body, c.chunkBytes);
    // The counter runs on through all cases, so each looks at the difference. A token used twice
    // would have a remembered verdict and show 0 where 1 is expected, hence the number in each.
    int checksBefore = bearerChecks_;
    auto reply = exchange(request);
    ASSERT_TRUE(reply);
    // All these tokens would be refused, so a 200 means that the platform was never asked.
    EXPECT_EQ(reply->status, c.checked ? 401 : 200);
    EXPECT_EQ(bearerChecks_ - checksBefore, c.checked ? 1 : 0);
  }
}

// A peer may close its sending side once its request is sent whole; it
// still reads the reply. Around the small size, the body's rest is in the
// server's buffer while the request waits for its check or for room.
TEST_F(HttpServe, AnswersABodySentWholeThenHalfClosedWhateverItsFraming) {
  release();  // every "held-…" token is a new one, accepted at once
  // Lets the server learn that "t" is accepted. The cases marked as checked then find the verdict
  // at hand, while the others have to wait for theirs with the closed side already visible.
  ASSERT_TRUE(exchange(rawRequest("POST", "/mcp", withToken(kJson), pingBody(kSmallBodyBytes + 1))));
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  int fresh = 0;
  for (size_t bytes : {kSmallBodyBytes - 1, kSmallBodyBytes, kSmallBodyBytes + 1, kSmallBodyBytes + 2,
                       kSmallBodyBytes + 100, kSmallBodyBytes + 4000, kSmallBodyBytes + 16000}) {
    // Three framings for 7 sizes and both kinds of token make 42 requests: by length, as a single
    // chunk, and in chunks of a kilobyte, where many size lines lie in the buffer as well.
    for (size_t chunkBytes : {size_t(0), bytes, size_t(1000)}) {  // 0: sent with its Content-Length
      for (bool checked : {false, true}) {
        SCOPED_TRACE(fmt::format("{} bytes, in chunks of {}, {} token", bytes, chunkBytes, checked ? "a checked" : "a new"));
        std::string fields =
            std::string(kJson) + "\r\nAuthorization: Bearer " + (checked ? "t" : "held-" + std::to_string(fresh++));
        std::string body = pingBody(bytes);
        RawConnection connection(server_.port());
        connection.send(chunkBytes == 0 ? rawRequest("POST", "/mcp", fields, body)
                                        : "POST /mcp HTTP/1.1\r\nHost: x\r\n" + fields +
                                              "\r\nTransfer-Encoding: chunked\r\n\r\n" + inChunks(body, chunkBytes));
        // To the server this looks at first like a peer that has left. Only the count of what is
        // still to come, 0 here, tells it that the request is complete and must be answered.
        connection.closeSendingSide();
        auto reply = connection.reply();
        ASSERT_TRUE(reply) << "closed without a reply";
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, pong);
      }
    }
  }
}

TEST_F(HttpServe, TakesABodyOfFourMebibytesAndNoMore) {
  auto reply = exchange(rawRequest("POST", "/mcp", withToken(kJson), pingBody(kMaxMessageBytes)));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);

  RawConnection connection(server_.port());
  // A single byte past the limit. The declared length is enough to refuse it.
  connection.send(rawRequest("POST", "/mcp", withToken(kJson), pingBody(kMaxMessageBytes + 1)));
  reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 413);
  EXPECT_EQ(reply->body, "message too large\n");
  EXPECT_TRUE(connection.closedByServer()) << "the rest of the body is never read as a request";
}

TEST_F(HttpServe, ARefusalBeforeTheBodyClosesTheConnection) {
  RawConnection connection(server_.port());
  // Declares 5 MiB, more than is ever taken, but carries no token. The 401 rather than a 413 shows
  // that the token is looked for before the size is judged.
  std::string head =
      "POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(5 << 20) +
      "\r\n\r\n";
  // Some of the body is already under way when the refusal goes out, and the client must still be
  // able to read that reply.
  connection.send(head + std::string(64 << 10, ' '));
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 401) << "the body is read only once the token is accepted";
  EXPECT_TRUE(connection.closedByServer());

  RawConnection smuggler(server_.port());
  // The body of this GET is itself a complete request. Were the connection kept after the 405,
  // those bytes would be the next thing read and would bring a second reply, for /healthz.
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
  // Closing before the call runs would only show that an unstarted request is dropped.
  ASSERT_TRUE(eventually([&] { return waiting_.load(); }));
  connection.close();
  // Set by the tool after its sleep was broken off, so it proves that the cancellation reached the
  // running call.
  EXPECT_TRUE(eventually([&] { return cancelled_.load(); }));
}

std::string heldCall(int id) {
  // The id comes back in the reply, which lets a test match each answer to the connection it was
  // asked on.
  return rawRequest(
      "POST", "/mcp", withToken(kJson),
      R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":"held"}})");
}

// Sends a held call on each of `count` connections of their own.
std::vector<std::unique_ptr<RawConnection>> sendHeldCalls(int port, int count) {
  std::vector<std::unique_ptr<RawConnection>> connections;
  for (int id = 0; id < count; ++id) {
    // A connection handles one request at a time, so calls that are to run side by side each need
    // their own. The id equals the index in the list returned.
    connections.push_back(std::make_unique<RawConnection>(port));
    connections.back()->send(heldCall(id));
  }
  return connections;
}

TEST_F(HttpServe, ToolCallsWaitingOnThePlatformHoldUpNothingElse) {
  auto calls = sendHeldCalls(server_.port(), 60);
  // All 60 are inside their handlers and blocked at the same moment, so the ping and the list that
  // follow cannot be served by waiting for one of them to end.
  ASSERT_TRUE(eventually([&] { return held_ == 60; })) << held_ << " calls run at once";

  auto ping = exchange(rawRequest("POST", "/mcp", withToken(kJson), kPing));
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->body, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n");
  auto list =
      exchange(rawRequest("POST", "/mcp", withToken(kJson), R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})"));
  ASSERT_TRUE(list);
  // The two tools makeServer adds, "wait" and "held".
  EXPECT_EQ(nlohmann::json::parse(list->body)["result"]["tools"].size(), 2u);

  release();
  for (int id = 0; id < 60; ++id) {
    auto reply = calls[id]->reply();
    ASSERT_TRUE(reply);
    auto result = nlohmann::json::parse(reply->body);
    EXPECT_EQ(result["id"], id);
    EXPECT_EQ(result["result"]["content"][0]["text"], "released");
  }
  // Exactly the calls: neither the ping nor the list had a server built for it.
  EXPECT_EQ(builds_, 60) << "each call acts with a server of its own";
}

TEST_F(HttpServe, ACallPastTheBoundIsRefusedAtOnce) {
  // Takes up every place the server has for running calls, so the next one meets the bound.
  auto calls = sendHeldCalls(server_.port(), 256);
  ASSERT_TRUE(eventually([&] { return held_ == 256; })) << held_ << " calls run at once";

  // The ids start at 0, so this is the 257th call. It is refused inside the protocol: HTTP status
  // 200 with a JSON-RPC error under the call's own id, so that the client can tie it to that call
  // and send it again.
  auto refused = exchange(heldCall(256));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 200);
  EXPECT_EQ(refused->body,
            std::string(R"({"jsonrpc":"2.0","id":256,"error":{"code":-32000,"message":"server busy: 256 tool calls )"
                        R"(are running; send this one again in a moment"}})") +
                "\n");

  release();
  // Those already running are not disturbed by the refusal, and all still get their replies.
  for (auto& call : calls) EXPECT_TRUE(call->reply());
}

// The messages the process logger writes to standard output while the work runs.
std::vector<std::string> loggedWhile(const std::function<void()>& work) {
  ::testing::internal::CaptureStdout();
  // The work has to last until what it sets off has been logged. Here it waits for the reply or
  // for the end of the connection, since lines written after the capture stops are not seen.
  work();
  std::istringstream lines(::testing::internal::GetCapturedStdout());
  std::vector<std::string> messages;
  // Takes each line as a JSON object with "msg". Anything else printed to standard output
  // meanwhile would make the parse throw and fail the test.
  for (std::string line; std::getline(lines, line);) messages.push_back(nlohmann::json::parse(line)["msg"]);
  return messages;
}

TEST_F(HttpServe, AFailureInHandlingARequestIsLoggedAndEndsNoMoreThanItsConnection) {
  struct Case {
    const char* failure;  // the X-Fail field
    int status;           // 0: the connection ends without a reply
    std::string body;
    std::string logged;
  } cases[] = {
      {"an error", 500, "server error: the tools for this request could not be made; the server's log says why\n",
       "build the tool server for a request: no tools today"},
      {"not an exception", 0, "", "serve a connection: unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    std::optional<testing::RawReply> reply;
    auto logged = loggedWhile([&] {
      RawConnection failing(server_.port());
      // The fault is chosen by a request field, which the factory in handler() reads. It has to be
      // a tool call, because a ping would not reach the factory.
      failing.send(rawRequest("POST", "/mcp", withToken(std::string(kJson) + "\r\nX-Fail: " + c.failure),
                              R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"held"}})"));
      reply = failing.reply();
    });
    // A known error becomes a 500 with a fixed text while its cause goes to the log only; a throw
    // of unknown type ends the connection with no reply at all.
    EXPECT_EQ(reply.has_value(), c.status != 0);
    if (reply) {
      EXPECT_EQ(reply->status, c.status);
      EXPECT_EQ(reply->body, c.body);
    }
    // Compared as a whole list, so a failure logged twice or under a second message fails as well.
    EXPECT_EQ(logged, std::vector<std::string>{c.logged});
    auto next = exchange(rawRequest("POST", "/mcp", withToken(kJson), kPing));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
  }
  // Stops the server by hand rather than in the destructor, because serveError_ may be read only
  // after the join.
  ctx_.cancel();
  serving_.join();
  EXPECT_EQ(serveError_, "") << "the failed connections were let go";
}

TEST_F(HttpServe, EndsWhenItsContextEnds) {
  RawConnection idle(server_.port());
  ASSERT_TRUE(idle.send(rawRequest("GET", "/healthz", "")));
  // Once its reply has been read the connection is kept alive with nothing to do, which is the
  // state this stop is to end.
  ASSERT_TRUE(idle.reply());
  ctx_.cancel();
  serving_.join();
  EXPECT_EQ(serveError_, "");
  EXPECT_TRUE(idle.closedByServer()) << "idle connections are closed";
}

// A stop that waits as long as the requests in flight take.
class HttpPatientStop : public HttpServe {
 protected:
  // Only the shutdown span is given and the other deadlines keep their defaults. It is so long
  // that a server waiting it out would show as a hanging test.
  HttpPatientStop() : HttpServe({.shutdown = 1h}) {}
};

TEST_F(HttpPatientStop, AStopAnswersTheRequestsInFlightAndClosesTheRest) {
  auto calls = sendHeldCalls(server_.port(), 3);
  ASSERT_TRUE(eventually([&] { return held_ == 3; }));
  RawConnection idle(server_.port());
  idle.send(rawRequest("GET", "/healthz", ""));
  ASSERT_TRUE(idle.reply());
  RawConnection head(server_.port());
  head.send("POST /mcp HTTP/1.1\r\nHost: x\r\n");
  // Four times the small size, so that the body takes room in the budget, by which the test can
  // see that the server has begun to read it.
  const std::string upload = rawRequest("POST", "/mcp", withToken(kJson), pingBody(4 * kSmallBodyBytes));
  RawConnection uploading(server_.port());
  // Keeps back the last 100 bytes: the request is in flight when the stop comes and can be
  // finished only afterwards.
  uploading.send(upload.substr(0, upload.size() - 100));
  ASSERT_TRUE(eventually([&] { return requestMemory_->held() > 0; })) << "the body is being read";

  // At this point the server has three running calls, an idle connection, an unfinished head and a
  // body being read. The first and the last kind are served to their end, the other two are
  // closed.
  ctx_.cancel();
  EXPECT_TRUE(idle.closedByServer()) << "what waits for a request is closed";
  EXPECT_TRUE(head.closedByServer()) << "a head is not yet a request";
  // Sent after the stop, so the server must still be reading this body. The reply's "close" then
  // tells the client not to use the connection again.
  uploading.send(upload.substr(upload.size() - 100));
  auto uploaded = uploading.reply();
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->body, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n");
  EXPECT_EQ(uploaded->header("connection"), "close");
  // The calls were held through the stop, so their replies prove that it waited for them.
  release();
  for (int id = 0; id < 3; ++id) {
    SCOPED_TRACE(id);
    auto reply = calls[id]->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["result"]["content"][0]["text"], "released");
    EXPECT_EQ(reply->header("connection"), "close");
  }
  serving_.join();
  EXPECT_EQ(serveError_, "");
}

// Whether the server holds `count` connections on the port and has read all
// that came on each, as the system's table of TCP sockets tells.
bool readAllOn(int port, size_t count) {
  // Linux lists the sockets of both ends here, one to a line, and the first line holds only
  // headings.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);
  size_t connections = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    // Addresses are written in hexadecimal with the port after the colon, so 1F90 is 8080. Looking
    // at the local port picks the server's ends and leaves out the clients', which have it as
    // their remote port. State 01 is an established connection, which also leaves out the
    // listening socket.
    if (std::stoi(local.substr(local.find(':') + 1), nullptr, 16) != port || state != "01") continue;
    // The field holds the sending and the receiving queue, parted by a colon; the second counts
    // bytes that came and have not been read. One such connection is enough to answer no.
    if (std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16) != 0) return false;
    ++connections;
  }
  // The number has to match too, since a connection not yet in the table would otherwise pass
  // unnoticed.
  return connections == count;
}

TEST_F(HttpServe, AStopAnswersTheRequestsWaitingForTheirCheckAndClosesThem) {
  // A peer runs at most 8 checks at once, which the platform holds: 6 more
  // wait in line.
  std::vector<std::unique_ptr<RawConnection>> checking;
  for (int n = 0; n < 14; ++n) {
    checking.push_back(std::make_unique<RawConnection>(server_.port()));
    checking.back()->send(declaringHead("held-" + std::to_string(n), "Expect: 100-continue\r\n"));
    // The first eight must all be inside the platform before the ninth is sent, so that it is
    // certain which ones run and which wait in line.
    if (n == 7) {
      ASSERT_TRUE(eventually([&] { return heldChecks_ == 8; }));
    }
  }
  // Every head has been read, and so waits for its check.
  ASSERT_TRUE(eventually([&] { return readAllOn(server_.port(), 14); }));

  ctx_.cancel();
  for (int n = 0; n < 14; ++n) {
    SCOPED_TRACE(n);
    // The first reply is already the 503. Although each request sent Expect, none was told to go
    // on, since its token had not been accepted yet.
    auto reply = checking[n]->reply();
    ASSERT_TRUE(reply) << "answered at once, the platform still holding the checks";
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->body, "the server is stopping; send this one again in a moment\n");
    EXPECT_EQ(reply->header("connection"), "close");
    EXPECT_EQ(reply->header("retry-after"), "5");
    EXPECT_TRUE(checking[n]->closedByServer());
  }
  // The stop must empty the line without giving those places to the six that waited.
  EXPECT_EQ(heldChecks_, 8) << "no check was sent after the stop";
  // The eight checks are still blocked and end only now, before the thread is joined.
  release();
  serving_.join();
  EXPECT_EQ(serveError_, "");
}

// A check's time of a fifth of a second; every other deadline an hour away.
class HttpShortCheck : public HttpServe {
 protected:
  // Static, because it is called to make the argument for the base, before any part of the fixture
  // exists.
  static HttpTimeouts timeouts() {
    HttpTimeouts timeouts = deadlinesAnHourAway();
    timeouts.check = std::chrono::milliseconds(200);
    return timeouts;
  }
  HttpShortCheck() : HttpServe(timeouts()) {}
};

TEST_F(HttpShortCheck, ARequestWaitsForItsVerdictNoLongerThanTheChecksTime) {
  RawConnection connection(server_.port());
  // Nothing releases this token until the end of the test, so a reply can come only from the
  // check's own time running out.
  connection.send(declaringHead("held-1"));
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  // Running out of time counts as a platform that cannot say, not as a refusal: the client is
  // asked to try again with the same token.
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(reply->body,
            "the platform could not say whether it accepts this bearer token; send this one again in a moment\n");
  EXPECT_EQ(heldChecks_, 1) << "answered while the platform still held the check";
  EXPECT_TRUE(connection.closedByServer());
  release();
}

// A stop that gives the requests in flight no time.
class HttpHastyStop : public HttpServe {
 protected:
  HttpHastyStop() : HttpServe({.shutdown = 0s}) {}
};

TEST_F(HttpHastyStop, AfterTheShutdownSpanWhatIsLeftIsCutOffAndServingEndsWithoutError) {
  RawConnection call(server_.port());
  // Uses "wait" and not "held", because this tool ends when it is cancelled. Serving can then end
  // without release() being called.
  call.send(rawRequest("POST", "/mcp", withToken(kJson),
                       R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"wait"}})"));
  ASSERT_TRUE(eventually([&] { return waiting_.load(); }));
  ctx_.cancel();
  serving_.join();
  EXPECT_EQ(serveError_, "");
  EXPECT_TRUE(cancelled_) << "the call was cancelled";
  // The cancelled call may or may not still get its reply out. Whatever came is read away, and
  // only the close after it is judged.
  call.reply();
  EXPECT_TRUE(call.closedByServer());
}

TEST_F(HttpHastyStop, AfterTheShutdownSpanEveryConnectionIsCutOffWhileACallStillRuns) {
  // The opposite of the test above: this tool goes on after it is cancelled, until the release.
  auto calls = sendHeldCalls(server_.port(), 1);
  ASSERT_TRUE(eventually([&] { return held_ == 1; }));
  const std::string upload = rawRequest("POST", "/mcp", withToken(kJson), pingBody(4 * kSmallBodyBytes));
  RawConnection uploading(server_.port());
  uploading.send(upload.substr(0, upload.size() - 100));
  ASSERT_TRUE(eventually([&] { return requestMemory_->held() > 0; })) << "the body is being read";

  ctx_.cancel();
  // The held call takes no notice of its cancellation.
  EXPECT_TRUE(uploading.closedByServer()) << "a body being read is cut off";
  // Seen while the handler still blocks, so the connections are cut when the span is over and not
  // when the last call returns.
  EXPECT_TRUE(calls[0]->closedByServer()) << "so is the connection of the call";
  release();
  serving_.join();
  EXPECT_EQ(serveError_, "");
}

// Each phase has one deadline for all its reads; a peer that trickles bytes
// does not keep extending it.
class HttpDeadlines : public HttpServe {
 protected:
  // The spans differ so that the tests can tell them apart by what happens: 2 seconds for a head,
  // 4 for a request, 1 for an idle connection.
  HttpDeadlines() : HttpServe({.readHeader = 2s, .read = 4s, .write = 10s, .idle = 1s, .shutdown = 5s}) {}

  // Sends a byte now and then until the server closes the connection; false
  // when it never did.
  static bool trickleUntilClosed(RawConnection& connection) {
    // Each blank is a byte that arrives in time, so a deadline that started afresh with every read
    // would never pass. A send fails once the connection is closed, and if none has failed yet,
    // the close itself is awaited.
    return eventually([&] { return !connection.send(" "); }) || connection.closedByServer();
  }
};

TEST_F(HttpDeadlines, AHeadThatTricklesIsCutOff) {
  RawConnection connection(server_.port());
  // Stops inside a field's value, which the blanks sent later only make longer: the head never
  // ends.
  connection.send("POST /mcp HTTP/1.1\r\nX-Slow: ");
  EXPECT_TRUE(trickleUntilClosed(connection));
}

TEST_F(HttpDeadlines, ABodyCutOffAtTheDeadlineIsAnswered) {
  RawConnection connection(server_.port());
  // One byte of 100,000 is sent. The head is whole, so there is a request to answer, unlike the
  // trickled head above, and the client gets a 400 before the close.
  connection.send(
      "POST /mcp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer t\r\n"
      "Content-Length: 100000\r\n\r\n{");
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  EXPECT_EQ(reply->body, "read body\n");
  EXPECT_TRUE(connection.closedByServer());
}

TEST_F(HttpDeadlines, AnIdleConnectionIsClosed) {
  RawConnection connection(server_.port());
  connection.send(rawRequest("GET", "/healthz", ""));
  ASSERT_TRUE(connection.reply());
  EXPECT_TRUE(connection.closedByServer());
}

TEST_F(HttpDeadlines, ARequestStillWaitingForRoomAtItsDeadlineIsRefusedForNow) {
  // Past its allowance by size, and sent below without its last line end, so that it has to ask
  // for room while still unfinished.
  const std::string largeHead = headWithField("X-Pad", std::string(48 << 10, 'x'));
  struct Case {
    const char* name;
    std::string sent;
    std::string refusal;
  } cases[] = {
      {"a body past the small size", rawRequest("POST", "/mcp", withToken(kJson), pingBody(kSmallBodyBytes + 1)),
       "server busy: too many request bodies are being read; send this one again in a moment\n"},
      {"a head past its allowance", largeHead.substr(0, largeHead.size() - 2),
       "server busy: too many large request heads are being read; send this one again in a moment\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the entire budget, which leaves the request nothing but the line. The get would throw
    // if the room were not given at once.
    auto everything = std::get<RoomBudget::Room>(requestMemory_->ask(requestMemory_->limit(), {}));
    RawConnection connection(server_.port());
    connection.send(c.sent);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->header("retry-after"), "5");
    EXPECT_EQ(reply->body, c.refusal);
    EXPECT_TRUE(connection.closedByServer()) << "the rest was never read";
    // A request that gave up but stayed in line would later be given room that nobody uses.
    EXPECT_EQ(requestMemory_->waiting(), 0u) << "it left the line";

    // Assigning an empty Room gives the whole budget back, and the ping shows that the server goes
    // on as before.
    everything = {};
    auto next = exchange(rawRequest("POST", "/mcp", withToken(kJson), kPing));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
  }
}

// A body must bring a mebibyte a second; its deadlines are an hour away.
class HttpBodyPace : public HttpServe {
 protected:
  // The pace is the only limit that can strike within the test, so a reply must come from it.
  HttpBodyPace() : HttpServe(deadlinesAnHourAway({.bytes = 1 << 20, .window = 1s})) {}
};

TEST_F(HttpBodyPace, ABodyThatFallsBehindIsAnswered408AndClosed) {
  const std::string head = "POST /mcp HTTP/1.1\r\nHost: x\r\n" + withToken(kJson) + "\r\n";
  // The pace is tried in each way a body can be read: within the small size, after room was given
  // for one of 512 KiB of which only 32 KiB past the small size were sent, and in chunks where not
  // even a size line came.
  struct Case {
    const char* name;
    std::string sent;
  } cases[] = {
      {"a small body that stops", head + "Content-Length: 100\r\n\r\n{\"jsonrpc\""},
      {"a large body that stops once it has room",
       head + "Content-Length: 524288\r\n\r\n" + std::string(kSmallBodyBytes + (32 << 10), ' ')},
      {"a chunked body that sends no chunk", head + "Transfer-Encoding: chunked\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(server_.port());
    connection.send(c.sent);
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    // Distinct from the 400 for a body cut off at the request's deadline, and the text names the
    // pace: 1048576 bytes is the mebibyte set in the fixture.
    EXPECT_EQ(reply->status, 408);
    EXPECT_EQ(reply->body, "the request body came too slowly: send at least 1048576 bytes every 1s\n");
    EXPECT_TRUE(connection.closedByServer());
    EXPECT_TRUE(eventually([&] { return requestMemory_->held() == 0; })) << "its room was given back";
  }
}

// A connection may stay quiet for long before its first request.
class HttpQuietStart : public HttpServe {
 protected:
  // Only the read span is short. The hour before a head lets a connection stay silent without
  // being closed for that.
  HttpQuietStart() : HttpServe({.readHeader = 1h, .read = 2s, .write = 10s, .idle = 1h, .shutdown = 5s}) {}
};

TEST_F(HttpQuietStart, ARequestHasItsWholeReadSpanFromItsFirstByte) {
  RawConnection connection(server_.port());
  // Longer than the read span, which counted from the connection's start
  // would be over before the request began.
  std::this_thread::sleep_for(3s);
  // The pause was 3 seconds and the span is 2, so a clock started with the connection would have
  // run out a second before this first byte.
  connection.send(rawRequest("POST", "/mcp", withToken(kJson), pingBody(256 << 10)));
  auto reply = connection.reply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n");
}

// Room for two bodies of 512 KiB, and deadlines and a body's pace an hour
// away, so that what is refused is refused for want of room alone.
class HttpSmallBudget : public HttpServe {
 protected:
  // 524,288 bytes. The budget given below is twice that, so exactly two such bodies fit and a
  // third has to wait.
  static constexpr size_t kBodyBytes = 512 << 10;
  HttpSmallBudget() : HttpServe(deadlinesAnHourAway({.bytes = 1, .window = 1h}), 2 * kBodyBytes) {}
};

TEST_F(HttpSmallBudget, ReadsNoMoreBodiesAtOnceThanItsBudgetHolds) {
  const std::string body = pingBody(kBodyBytes);
  const std::string request = rawRequest("POST", "/mcp", withToken(kJson), body);
  std::vector<std::unique_ptr<RawConnection>> clients;
  // What a small body may hold is read without room; the rest waits for it.
  const size_t first = request.size() - body.size() + kSmallBodyBytes;
  for (int n = 0; n < 4; ++n) {
    clients.push_back(std::make_unique<RawConnection>(server_.port()));
    clients.back()->send(request.substr(0, first));
  }
  // Two bodies hold their full declared size although only a small part of each has come: room is
  // taken for the whole body before it is read on. The other two have nothing and wait.
  ASSERT_TRUE(eventually([&] { return requestMemory_->held() == 2 * kBodyBytes && requestMemory_->waiting() == 2; }))
      << requestMemory_->held() << " bytes held, " << requestMemory_->waiting() << " bodies waiting";

  // All four send their rest at once, but that of the two in line is not read until a body before
  // them has been answered and its room passed on.
  for (auto& client : clients) client->send(request.substr(first));
  for (auto& client : clients) {
    auto reply = client->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n");
  }
  EXPECT_EQ(requestMemory_->peak(), 2 * kBodyBytes) << "never more than two bodies at once";
  EXPECT_EQ(requestMemory_->held(), 0u);
}

TEST_F(HttpSmallBudget, ARequestThatWaitsHoldsNoDescriptorButItsSocket) {
  const std::string body = pingBody(kBodyBytes);
  const std::string request = rawRequest("POST", "/mcp", withToken(kJson), body);
  // The length of the head plus the small size: as far as the server reads without asking for
  // room.
  const size_t first = request.size() - body.size() + kSmallBodyBytes;
  size_t before = openDescriptors();
  // Two bodies hold all the room, three wait for it; a peer runs 8 checks at
  // once, which the platform holds, and 4 more wait in line.
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int n = 0; n < 5; ++n) {
    clients.push_back(std::make_unique<RawConnection>(server_.port()));
    clients.back()->send(request.substr(0, first));
  }
  for (int n = 0; n < 12; ++n) {
    clients.push_back(std::make_unique<RawConnection>(server_.port()));
    clients.back()->send(declaringHead("held-" + std::to_string(n)));
  }
  ASSERT_TRUE(eventually([&] {
    // All must hold at the same moment: three bodies in line for room, eight checks running, and
    // every byte sent so far read, which leaves the last four heads in line for their check.
    return requestMemory_->waiting() == 3 && heldChecks_ == 8 && readAllOn(server_.port(), clients.size());
  }));
  // Client and server share this process, so each of the 17 connections accounts for two
  // descriptors, 34 in all. A timer or a wake-up descriptor for each waiting request would show as
  // more.
  EXPECT_EQ(openDescriptors() - before, 2 * clients.size()) << "each connection's two ends, and nothing more";
}

// Room for four bodies of 256 KiB, of which one payer alone may hold one while
// that leaves less than that free for others; deadlines and a body's pace
// an hour away.
class HttpSharedBudget : public HttpServe {
 protected:
  // 262,144 bytes, so the whole budget is 1 MiB, and one payer's bodies can take three quarters of
  // it.
  static constexpr size_t kBodyBytes = 256 << 10;
  HttpSharedBudget()
      : HttpServe(deadlinesAnHourAway({.bytes = 1, .window = 1h}),
                  std::make_shared<RoomBudget>(4 * kBodyBytes, 3)) {}
};

TEST_F(HttpSharedBudget, OneOrganisationCannotHoldTheRoomOthersNeed) {
  const std::string body = pingBody(kBodyBytes);
  auto post = [&](const std::string& token) {
    return rawRequest("POST", "/mcp", std::string(kJson) + "\r\nAuthorization: Bearer " + token, body);
  };
  // The head and a small body's worth, sent before the rest.
  auto first = [&](const std::string& request) { return request.size() - body.size() + kSmallBodyBytes; };
  // The payer is the token's organisation, which "t" and "t2" share. Tokens that name none are
  // counted by the address they come from: p1 to p4 from one address are one payer, while p4 from
  // another address than the crowd's is a second.
  struct Case {
    const char* name;
    std::vector<std::string> crowd;
    const char* from;  // the crowd's address
    std::string other;
  } cases[] = {
      {"one token", {"t", "t", "t", "t"}, "127.0.0.1", "u"},
      {"another token of the organisation last", {"t", "t", "t", "t2"}, "127.0.0.1", "u"},
      {"tokens that name no organisation", {"p1", "p2", "p3", "p4"}, "127.0.0.1", "u"},
      {"tokens that name none, and another from elsewhere", {"p1", "p2", "p3", "p3"}, "127.0.0.2", "p4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<RawConnection>> crowd;
    std::vector<std::string> requests;
    for (const std::string& token : c.crowd) {
      requests.push_back(post(token));
      crowd.push_back(std::make_unique<RawConnection>(server_.port(), c.from));
      crowd.back()->send(requests.back().substr(0, first(requests.back())));
      // Each has room or waits for it before the next asks.
      ASSERT_TRUE(eventually([&] {
        // Sending one after the other fixes who has to wait: the first three get room and the
        // fourth does not. This matters where the last token differs, since "t2" must be the one
        // that meets the limit.
        return requestMemory_->held() + requestMemory_->waiting() * kBodyBytes == crowd.size() * kBodyBytes;
      }));
    }
    // A quarter of the budget is free and still the fourth body waits, because it belongs to the
    // payer that already holds the rest.
    ASSERT_TRUE(
        eventually([&] { return requestMemory_->held() == 3 * kBodyBytes && requestMemory_->waiting() == 1; }))
        << requestMemory_->held() << " bytes held, " << requestMemory_->waiting() << " bodies waiting";

    // Sent whole, with the crowd's bodies unfinished, so it can be answered only from the quarter
    // that was kept back.
    auto other = exchange(post(c.other));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200) << "answered while the crowd's bodies hold their room";
    for (size_t n = 0; n < crowd.size(); ++n) crowd[n]->send(requests[n].substr(first(requests[n])));
    for (auto& member : crowd) {
      auto reply = member->reply();
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 200);
    }
    // Three bodies of the crowd and the other one filled the budget at the same time.
    EXPECT_EQ(requestMemory_->peak(), 4 * kBodyBytes);
    // The next case counts from nothing held, so this one has to be over first.
    ASSERT_TRUE(eventually([&] { return requestMemory_->held() == 0; }));
  }
}

TEST_F(HttpSmallBudget, ABodyUpToTheSmallSizeNeedsNoRoom) {
  const std::string pong = std::string(R"({"jsonrpc":"2.0","id":1,"result":{}})") + "\n";
  auto post = [](const std::string& body) { return rawRequest("POST", "/mcp", withToken(kJson), body); };
  struct Case {
    const char* name;
    std::string request;
    bool waitsForRoom;
  } cases[] = {
      {"a ping", post(kPing), false},
      {"a body of the small size", post(pingBody(kSmallBodyBytes)), false},
      {"a chunked ping", chunkedPost(fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", std::string_view(kPing).size(), kPing)),
       false},
      {"one byte more", post(pingBody(kSmallBodyBytes + 1)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no room left in the budget, any request that asks for some must stop and wait, so a
    // reply shows that none was needed.
    auto everything = std::get<RoomBudget::Room>(requestMemory_->ask(requestMemory_->limit(), {}));
    RawConnection connection(server_.port());
    connection.send(c.request);
    if (c.waitsForRoom) {
      ASSERT_TRUE(eventually([&] { return requestMemory_->waiting() == 1; }));
      // The waiting request must not have been answered yet, neither with its result nor with a
      // refusal.
      EXPECT_FALSE(connection.hasBytes());
      // Gives the room back, which lets the waiting body in. In the other cases it stays taken
      // until after the reply.
      everything = {};
    }
    auto reply = connection.reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, pong);
  }
}

TEST_F(HttpSmallBudget, HeadsPastTheirAllowanceTakeRoomAsTheyGrow) {
  // Each a step past its allowance: all of them fit at once.
  const std::string head = headWithField("X-Pad", std::string(48 << 10, 'x'));
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int n = 0; n < 3; ++n) {
    clients.push_back(std::make_unique<RawConnection>(server_.port()));
    clients.back()->send(head.substr(0, head.size() - 2));
  }
  // Room for heads is taken in whole steps: each of the three holds kHeadStepBytes, whatever the
  // few bytes by which it passed its allowance, and none had to wait.
  ASSERT_TRUE(eventually([&] { return requestMemory_->held() == 3 * kHeadStepBytes; }))
      << requestMemory_->held() << " bytes held, " << requestMemory_->waiting() << " heads waiting";
  EXPECT_EQ(requestMemory_->waiting(), 0u);

  for (auto& client : clients) client->send("\r\n");
  for (auto& client : clients) {
    auto reply = client->reply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "ok");
  }
  // One step each was enough to the end: the last line end did not make any of them ask again.
  EXPECT_EQ(requestMemory_->peak(), 3 * kHeadStepBytes);
  EXPECT_TRUE(eventually([&] { return requestMemory_->held() == 0; }));
}

TEST_F(HttpSmallBudget, AHeadThatHoldsRoomAndCannotGrowIsRefusedRatherThanWaiting) {
  // Leaves exactly one step free. Kept in a variable to the end of the test, as the room goes back
  // when its holder does.
  auto others = std::get<RoomBudget::Room>(requestMemory_->ask(requestMemory_->limit() - kHeadStepBytes, {}));
  RawConnection connection(server_.port());
  // Two steps past its allowance, with room for one.
  const std::string head = headWithField("X-Pad", std::string(kHeadAllowanceBytes + kHeadStepBytes + 100, 'x'));
  connection.send(head.substr(0, head.size() - 2));
  auto reply = connection.reply();
  ASSERT_TRUE(reply) << "refused at once: this fixture's deadlines are an hour away";
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(reply->body,
            "server busy: too many large request heads are being read; send this one again in a moment\n");
  EXPECT_TRUE(connection.closedByServer());
  EXPECT_EQ(requestMemory_->waiting(), 0u);
  // Back to what the test itself holds.
  EXPECT_TRUE(eventually([&] { return requestMemory_->held() == others.units(); })) << "its step was given back";
}

// Room for four connections at once; its policies' clock runs an hour
// ahead, so that any idle one counts as idle for long.
class HttpFewConnections : public HttpServe {
 protected:
  // Every limit but the cap keeps its usual value. The shifted clock goes to the policies alone,
  // so the tests need not really wait for a connection to become old.
  HttpFewConnections()
      : HttpServe({}, kRequestMemoryBytes, 4, [] { return std::chrono::steady_clock::now() + 1h; }) {}
};

TEST_F(HttpFewConnections, AtTheCapItKeepsEveryConnectionUntilANewcomerIsAccepted) {
  std::vector<std::unique_ptr<RawConnection>> keptAlive;
  for (int n = 0; n < 4; ++n) {
    keptAlive.push_back(std::make_unique<RawConnection>(server_.port()));
    keptAlive.back()->send(rawRequest("GET", "/healthz", ""));
    ASSERT_TRUE(keptAlive.back()->reply());
  }
  // A second round with the cap reached but no newcomer. Served in the same order again, it leaves
  // the first one as the longest idle.
  for (auto& connection : keptAlive) {
    connection->send(rawRequest("GET", "/healthz", ""));
    ASSERT_TRUE(connection->reply()) << "none was closed while no one else came";
  }

  // The fifth connection where four fit, so one of them has to go.
  RawConnection newcomer(server_.port());
  newcomer.send(rawRequest("GET", "/healthz", ""));
  ASSERT_TRUE(newcomer.reply());
  EXPECT_TRUE(keptAlive.front()->closedByServer()) << "the longest idle made room for it";
  for (size_t n = 1; n < keptAlive.size(); ++n) {
    SCOPED_TRACE(n);
    keptAlive[n]->send(rawRequest("GET", "/healthz", ""));
    EXPECT_TRUE(keptAlive[n]->reply()) << "one was closed, no more";
  }
}

TEST_F(HttpFewConnections, AtTheCapItClosesTheIdleOldestFirstThenHeadsNeverARequestInFlight) {
  // The slots are filled with one connection of each kind: one that never sent a byte, one that
  // was answered, one part way through its head, and one with a running call.
  const int port = server_.port();
  // Taken in in this order, each idle since before the next came.
  RawConnection silent(port);
  RawConnection keptAlive(port);
  keptAlive.send(rawRequest("GET", "/healthz", ""));
  ASSERT_TRUE(keptAlive.reply());
  RawConnection head(port);
  head.send("POST /mcp HTTP/1.1\r\nHost: x\r\n");
  auto calls = sendHeldCalls(port, 1);
  ASSERT_TRUE(eventually([&] { return held_ == 1; }));

  // Each new call takes the slot of the next to close.
  for (RawConnection* closed : {&silent, &keptAlive, &head}) {
    calls.push_back(std::make_unique<RawConnection>(port));
    // The new connection is already in the list, so its id is the size less one and again equals
    // its index.
    calls.back()->send(heldCall(static_cast<int>(calls.size()) - 1));
    ASSERT_TRUE(eventually([&] { return held_ == static_cast<int>(calls.size()); })) << held_ << " calls run";
    EXPECT_TRUE(closed->closedByServer()) << "closed without a reply";
  }
  // With every request in flight, the next waits for one to end.
  calls.push_back(std::make_unique<RawConnection>(port));
  calls.back()->send(heldCall(4));
  ASSERT_TRUE(eventually([&] { return connectionSlots_->waiting() == 1; }));
  // The fifth call waits outside: its connection has no slot, so its request is not read, and a
  // running call is never closed for it.
  EXPECT_EQ(held_, 4) << "served past the cap";

  release();
  for (int id = 0; id < 5; ++id) {
    SCOPED_TRACE(id);
    auto reply = calls[id]->reply();
    ASSERT_TRUE(reply) << "answered once others went idle";
    EXPECT_EQ(nlohmann::json::parse(reply->body)["id"], id);
  }
  // The slots were all in use, yet never more than four, even while one connection took the place
  // of another.
  EXPECT_EQ(connectionSlots_->peak(), 4u);
}

TEST_F(HttpFewConnections, AtTheCapARequestWaitingForItsCheckIsClosedBeforeAHead) {
  const int port = server_.port();
  auto calls = sendHeldCalls(port, 1);
  ASSERT_TRUE(eventually([&] { return held_ == 1; }));
  RawConnection head(port);
  head.send("POST /mcp HTTP/1.1\r\nHost: x\r\n");
  // Its check is held by the platform.
  RawConnection checking(port);
  checking.send(declaringHead("held-1"));
  ASSERT_TRUE(eventually([&] { return heldChecks_ == 1; }));
  RawConnection silent(port);
  // The head's first bytes have been read: it is sending its head.
  ASSERT_TRUE(eventually([&] { return connectionSlots_->held() == 4 && readAllOn(port, 4); }));

  // The silent one goes first though it is the newest, then the request whose check is held, and
  // the head last though it is the oldest of the three.
  for (RawConnection* closed : {&silent, &checking, &head}) {
    calls.push_back(std::make_unique<RawConnection>(port));
    calls.back()->send(heldCall(static_cast<int>(calls.size()) - 1));
    ASSERT_TRUE(eventually([&] { return held_ == static_cast<int>(calls.size()); })) << held_ << " calls run";
    EXPECT_TRUE(closed->closedByServer()) << "closed without a reply";
  }
  // Ends the four calls, and the check whose connection is already closed.
  release();
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(calls[id]->reply());
  }
}

TEST(HttpListen, TellsTheAddressItCannotUse) {
  // Neither server ever serves, so the handler can be made from empty parts: only binding is
  // tried.
  HttpServer first(HTTPHandler({}, {}, {}, {}));
  first.listen("127.0.0.1:0");
  HttpServer second(HTTPHandler({}, {}, {}, {}));
  // The first server took a port the system chose and still holds it, so the second is sure to
  // find it in use.
  std::string address = "127.0.0.1:" + std::to_string(first.port());
  try {
    second.listen(address);
    FAIL() << "the address is in use";
  } catch (const Error& e) {
    // The message must carry the address as it was given, for whoever has to correct it, along
    // with the system's own reason.
    EXPECT_EQ(e.message(), "listen on \"" + address + "\": Address already in use");
  }
}

TEST(HttpListen, RefusesAPortThatIsNoNumberUpTo65535) {
  // A port has 16 bits. Cut down to them, 65536 would become 0, which lets the system choose, and
  // 65537 would become 1: the server would listen somewhere nobody asked for. The others try a
  // sign, a name, nothing at all, and digits with a letter after them.
  for (const char* address : {"127.0.0.1:65536", "127.0.0.1:65537", "127.0.0.1:99999", "127.0.0.1:-1", "127.0.0.1:http",
                              "127.0.0.1:", "127.0.0.1:80x"}) {
    SCOPED_TRACE(address);
    // What follows the last colon, which the message quotes back unchanged.
    std::string port = std::string(address).substr(std::string(address).rfind(':') + 1);
    HttpServer server(HTTPHandler({}, {}, {}, {}));
    try {
      server.listen(address);
      // Names the port that was bound, which shows what the text was wrongly read as.
      FAIL() << "bound port " << server.port();
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "listen on \"" + std::string(address) + "\": the port \"" + port +
                                 "\" is not a number from 0 to 65535; give one such as :8080");
    }
  }
}

}  // namespace
}  // namespace vorn::mcp
