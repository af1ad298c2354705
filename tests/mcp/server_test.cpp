/*
 * Sends raw JSON-RPC messages to an MCP server and compares the replies, mostly byte for byte, so
 * key order, escaping and the spelling of ids count as well as the meaning. The first fixture
 * calls the server directly through a helper that turns a missing reply into an empty string, and
 * its tools count the calls that reach them. The second fixture runs one message through a line
 * stream and through a real HTTP server on a thread of its own, and expects the same answer from
 * both. That thread has to be cancelled and joined before the fixture's members go away.
 */
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "mcp/http_server.h"
#include "mcp/ping_request.h"
#include "mcp/serve.h"
#include "support/raw_http.h"

namespace vorn::mcp {
namespace {

using nlohmann::json;
using testing::kPing;

// Gives its "text" argument, or else all its arguments as a record.
Tool echoTool(std::function<void()> called = [] {}) {
  return {.name = "echo",
          .description = "Echoes.",
          .readOnly = true,
          .handler = [called](const Context&, const Arguments& args) {
            // The hook runs before the arguments are looked at, so a call is counted whatever it
            // carries.
            called();
            if (args.contains("text")) return ToolResult::text(args["text"].get<std::string>());
            return ToolResult::value(args);
          }};
}

// A server with one tool that echoes its arguments as a record and one that
// fails, counting the calls that reach them.
class ServerHandle : public ::testing::Test {
 protected:
  // The handlers capture this, which holds because the server they are stored in is a member and
  // goes away with the fixture. calls_ is already 0 when the body runs, since member initialisers
  // come first.
  ServerHandle() : server_("vornctl", "v1.29.1", "Use the tools.") {
    server_.add(echoTool([this] { ++calls_; }));
    server_.add({.name = "fail",
                 .description = "Fails.",
                 .destructive = true,
                 .handler = [this](const Context&, const Arguments&) -> ToolResult {
                   ++calls_;
                   throw Error("platform refused: <no>");
                 }});
  }

  // The reply line, empty for none.
  std::string reply(std::string_view message) {
    // handle gives nothing for a notification. An empty string can stand for that, because an
    // encoded reply has at least its braces.
    auto reply = server_.handle(Context(), message);
    return reply ? reply->encode() : "";
  }

  Server server_;
  int calls_ = 0;
};

// The cases fix which failures keep the id. A wrong or missing version and a missing method are
// answered under the id that was sent, with -32600, while a method or version of the wrong type is
// a parse error, -32700, under a null id even though the message had id 1. Missing params are
// invalid, but null params are read as an empty object, so the complaint there is about a tool
// with an empty name.
TEST_F(ServerHandle, AnswersEachKindOfMessage) {
  struct Case {
    const char* name;
    std::string message;
    std::string reply;
  } cases[] = {
      {"ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"jsonrpc":"2.0","id":1,"result":{}})"},
      {"a null id is a request", R"({"jsonrpc":"2.0","id":null,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"result":{}})"},
      {"the id comes back as written, compacted", R"({"jsonrpc":"2.0","id": [1.0, "a b",1e2] ,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":[1.0,"a b",1e2],"result":{}})"},
      {"keys in any case", R"({"JSONRPC":"2.0","Id":"x","METHOD":"ping"})",
       R"({"jsonrpc":"2.0","id":"x","result":{}})"},
      {"the last of two keys that match wins", R"({"jsonrpc":"2.0","ID":1,"id":2,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":2,"result":{}})"},
      {"blanks only", "   ", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"no JSON", "{nope", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"not an object", R"("ping")", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"a batch", R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request"}})"},
      {"a method that is no text", R"({"jsonrpc":"2.0","id":1,"method":5})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"a version that is no text", R"({"jsonrpc":2,"id":1,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"a broken notification", R"({"jsonrpc":"2.0","method":1})",
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
      {"version 1.0", R"({"jsonrpc":"1.0","id":1,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"invalid request"}})"},
      {"a null version", R"({"jsonrpc":null,"id":1,"method":"ping"})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"invalid request"}})"},
      {"no method", R"({"jsonrpc":"2.0","id":1})",
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"invalid request"}})"},
      {"methods compare with case", R"({"jsonrpc":"2.0","id":"a","method":"Ping"})",
       R"({"jsonrpc":"2.0","id":"a","error":{"code":-32601,"message":"method not found: Ping"}})"},
      {"a call without params", R"({"jsonrpc":"2.0","id":7,"method":"tools/call"})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"invalid params"}})"},
      {"a call with null params", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":null})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"unknown tool: "}})"},
      {"params that are no object", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":[1]})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"invalid params"}})"},
      {"a name that is no text", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":1}})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"invalid params"}})"},
      {"arguments that are no object",
       R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":"x"}})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"invalid params"}})"},
      {"an unknown tool", R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"get_balance"}})",
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"unknown tool: get_balance"}})"},
      {"a tool's text",
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"Name":"echo","ARGUMENTS":{"text":"a\nb"}}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"text":"a\nb","type":"text"}],"isError":false}})"},
      {"a tool's value, indented, keys in order",
       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":{"b":[1],"a":{}}}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"text":"{\n  \"a\": {},\n  \"b\": [\n    1\n  ]\n}","type":"text"}],"isError":false}})"},
      {"null arguments", R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"echo","arguments":null}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"text":"{}","type":"text"}],"isError":false}})"},
      {"a failing tool", R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"fail"}})",
       R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"text":"platform refused: \u003cno\u003e","type":"text"}],"isError":true}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reply(c.message), c.reply);
  }
}

TEST_F(ServerHandle, NotificationsAreNeverAnswered) {
  // None of these has an id, and that alone silences the reply: the last one also has a wrong
  // version and an unknown method. A message that cannot be decoded is different, as "a broken
  // notification" above is answered with a null id.
  for (const char* message : {
           R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
           R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"echo","arguments":{"text":"x"}}})",
           R"({"jsonrpc":"1.0","method":"nothing"})",
       }) {
    EXPECT_EQ(reply(message), "") << message;
  }
  EXPECT_EQ(calls_, 0) << "a tools/call without an id runs no tool";
}

TEST_F(ServerHandle, InitializeAnswersOneVersionWhateverIsOffered) {
  // Both sides are parsed before they are compared, so this checks the content and not the order
  // of keys. The client offers 1999-01-01 and is still told 2025-06-18.
  json result = json::parse(
      reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})"))["result"];
  EXPECT_EQ(result, json::parse(R"({"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":false}},
    "serverInfo":{"name":"vornctl","version":"v1.29.1"},"instructions":"Use the tools."})"));
  // The order needs the raw text, since a parsed json object sorts its keys itself. This request
  // also has no params at all, which initialize accepts.
  EXPECT_NE(reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})").find(R"("result":{"capabilities":)"),
            std::string::npos)
      << "keys in ascending order";
}

TEST_F(ServerHandle, ListsToolsByNameWithTheirHints) {
  // The tools set only the hints that apply to them, so the list below also shows the defaults:
  // echo is not destructive and fail is not read-only. The cursor in the request is ignored and
  // the whole list comes back, without an inputSchema having been given for either tool.
  EXPECT_EQ(server_.toolNames(), (std::vector<std::string>{"echo", "fail"}));
  EXPECT_EQ(
      reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{"cursor":"next"}})"),
      R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
      R"({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":true},"description":"Echoes.","inputSchema":{"properties":{},"type":"object"},"name":"echo"},)"
      R"({"annotations":{"destructiveHint":true,"openWorldHint":false,"readOnlyHint":false},"description":"Fails.","inputSchema":{"properties":{},"type":"object"},"name":"fail"}]}})");
  // Adding a tool under a name already taken replaces the earlier one. The empty handler does no
  // harm here because the tool is listed and not called.
  server_.add({.name = "echo", .description = "Replaced.", .handler = {}});
  EXPECT_EQ(
      json::parse(reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"))["result"]["tools"][0]["description"],
      "Replaced.");
}

TEST_F(ServerHandle, EscapesMarkupAndLineSeparatorsAndReplacesInvalidText) {
  // Some literals are split, as in "a\xff" "b", because a hex escape in C++ takes all the hex
  // digits that follow and would swallow the b. The cut sequence has two stray bytes and gives two
  // replacement characters, one for each byte, while an unpaired surrogate escape gives one.
  struct Case {
    const char* name;
    std::string text;     // the text argument as written in the message
    std::string written;  // the reply's content text as written
  } cases[] = {
      {"markup", "<b>&amp;</b>", R"(\u003cb\u003e\u0026amp;\u003c/b\u003e)"},
      {"line and paragraph separators", "a\u2028b\u2029c", R"(a\u2028b\u2029c)"},
      {"a byte that is no UTF-8",
       "a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"a cut sequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an unpaired surrogate escape", R"(a\ud800b)",
       "a\xEF\xBF\xBD"
       "b"},
      {"a paired one", R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is spliced in without escaping, so a case decides the exact bytes or escapes that
    // the server reads.
    std::string message =
        R"({"jsonrpc":"2.0","id":"<&>","method":"tools/call","params":{"name":"echo","arguments":{"text":")" + c.text +
        R"("}}})";
    EXPECT_EQ(reply(message), R"({"jsonrpc":"2.0","id":"\u003c\u0026\u003e","result":{"content":[{"text":")" +
                                  c.written + R"(","type":"text"}],"isError":false}})");
  }
}

TEST_F(ServerHandle, AValueThatCannotBeEncodedIsAFailedResult) {
  // JSON has no way to write NaN, so the failure arises while the result is being encoded and not
  // through an error the handler throws on purpose. The client still gets an ordinary result with
  // isError set.
  server_.add({.name = "nan", .description = "", .handler = [](const Context&, const Arguments&) {
                 return ToolResult::record(std::optional<double>(std::nan("")));
               }});
  json result =
      json::parse(reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"nan"}})"))["result"];
  EXPECT_TRUE(result["isError"].get<bool>());
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix and leaves the rest of the message open.
  EXPECT_EQ(result["content"][0]["text"].get<std::string>().rfind("encode result: ", 0), 0u) << result;
}

// A tool that declares its properties is handed those alone, as scalars:
// anything else a call carries is never held.
TEST_F(ServerHandle, AToolWithPropertiesGetsOnlyItsScalarArguments) {
  // The handler returns what it was handed, so the reply shows which arguments got through. Only
  // project and limit are declared.
  server_.add({.name = "declared",
               .description = "",
               .inputSchema = std::make_shared<const json>(
                   json{{"type", "object"}, {"properties", {{"project", {{"type", "string"}}}, {"limit", {{"type", "integer"}}}}}}),
               .handler = [](const Context&, const Arguments& args) { return ToolResult::value(args); }});
  // With limit sent as 3 and then as [4], the last one wins and is then dropped for being no
  // scalar; the 3 does not come back. Argument names must match exactly, so "Project" is lost,
  // unlike the keys of the message itself, where "Name" and "ARGUMENTS" are accepted.
  struct Case {
    const char* name;
    std::string arguments;
    std::string handed;
  } cases[] = {
      {"undeclared ones are left out", R"({"project":"shop","other":{"a":[1,2]},"more":"x"})", R"({"project":"shop"})"},
      {"a declared one that is no scalar is left out", R"({"project":["shop"],"limit":3})", R"({"limit":3})"},
      {"the last of two wins, scalar or not", R"({"limit":3,"limit":[4],"project":[1],"project":"b"})",
       R"({"project":"b"})"},
      {"keys are matched as sent", R"({"Project":"shop"})", "{}"},
  };
  for (const auto& c : cases) {
    // The record arrives as indented text inside the JSON reply, so it is parsed a second time and
    // compared by value.
    json result = json::parse(reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"declared","arguments":)" +
                                    c.arguments + "}}"))["result"];
    EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>()), json::parse(c.handed)) << c.name;
  }
}

// The echoing server behind both transports: lines on a stream, and POST
// /mcp on 127.0.0.1.
class BothTransports : public ::testing::Test {
 protected:
  // A new server for each use, so the line transport and the HTTP one share no state.
  static std::unique_ptr<Server> echoing() {
    auto server = std::make_unique<Server>("vornctl", "v1", "");
    server->add(echoTool());
    return server;
  }

  // The last argument accepts whatever bearer token it is given, so the "Bearer t" sent by
  // overHttp passes and the tests are about messages alone.
  BothTransports()
      : http_(HTTPHandler(echoing(), [](const HttpRequest&) { return echoing(); }, {},
                          [](const Context&, const std::string&) { return BearerStanding::accepted; })) {
    // Port 0 lets the system pick a free port, so test runs side by side do not collide. Listening
    // comes before the thread starts, and overHttp asks http_ for the port that was chosen.
    http_.listen("127.0.0.1:0");
    serving_ = std::thread([this] {
      // An exception that leaves a thread's function ends the whole process, so an Error is
      // stopped here.
      try {
        http_.serve(ctx_);
      } catch (const Error&) {
        // The test's own requests tell whether it served.
      }
    });
  }
  // The order matters: cancelling is what lets serve return, and without it the join would wait
  // on. The join must happen before the members are destroyed, because the thread uses ctx_ and
  // http_ and destroying a joinable std::thread terminates the program.
  ~BothTransports() override {
    ctx_.cancel();
    serving_.join();
  }

  // What standard output gets for the message as one line.
  std::string overLines(const std::string& message) {
    // The newline ends the message, and the end of the stream then lets serve return. A NUL inside
    // the message survives, since the stream is built from a std::string and not from a C string.
    std::istringstream in(message + "\n");
    std::ostringstream out;
    serve(Context(), *echoing(), in, out);
    return out.str();
  }

  // The body of a 200 reply to the message as a request's body; empty for a
  // 202.
  std::string overHttp(const std::string& message) {
    vorn::testing::RawConnection connection(http_.port());
    connection.send(vorn::testing::rawRequest("POST", "/mcp",
                                              "Content-Type: application/json\r\nAuthorization: Bearer t", message));
    // Other outcomes are turned into text such as "no reply" or "HTTP 401", so that a failed
    // comparison shows what happened.
    auto reply = connection.reply();
    if (!reply) return "no reply";
    if (reply->status == 202) return reply->body;
    return reply->status == 200 ? reply->body : "HTTP " + std::to_string(reply->status);
  }

  Context ctx_ = Context().withCancel();
  HttpServer http_;
  std::thread serving_;
};

TEST_F(BothTransports, AnswerWhatTheMessageIsAndNothingElse) {
  const std::string ping = kPing;
  const std::string pong = R"({"jsonrpc":"2.0","id":1,"result":{}})";
  const std::string parseError = R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})";
  const std::string invalidRequest =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"invalid request"}})";
  // One byte-order mark is skipped, and only as the very first bytes: a second one, or one after a
  // blank, is a parse error.
  const std::string bom = "\xEF\xBB\xBF";
  // A ping with the id as written.
  auto pingWithId = [](const std::string& id) { return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})"; };
  auto pongWithId = [](const std::string& id) { return R"({"jsonrpc":"2.0","id":)" + id + R"(,"result":{}})"; };
  auto call = [](const std::string& params) {
    return R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":)" + params + "}";
  };
  // A 1 and 400 zeros, 401 digits, is far beyond the largest double of about 1.8e308. The id can
  // come back unchanged only if its text is kept and no number is made of it.
  const std::string hugeInteger = "1" + std::string(400, '0');
  // The NUL case passes a length of 3 because a std::string made from the bare literal would stop
  // at the NUL and be empty. A number like 1e400 is refused only where its value is needed, as a
  // method or inside a tool's arguments; as an id, in an unread member or beside the arguments it
  // does no harm. A batch is checked as JSON first, so an unclosed one is a parse error and not an
  // invalid request.
  struct Case {
    const char* name;
    std::string message;
    std::string reply;
  } cases[] = {
      {"a byte-order mark before the request", bom + ping, pong},
      {"two byte-order marks", bom + bom + ping, parseError},
      {"a byte-order mark after a blank", " " + bom + ping, parseError},
      {"white space after the value", ping + " \t ", pong},
      {"a NUL and more after the value", ping + std::string("\0{}", 3), parseError},
      {"a NUL alone after the value", ping + std::string(1, '\0'), parseError},
      {"letters after the value", ping + "x", parseError},
      {"a second value", ping + ping, parseError},
      {"a batch", "[" + ping + "," + ping + "]", invalidRequest},
      {"an empty batch", " [ ] ", invalidRequest},
      {"a batch that is no JSON", "[" + ping, parseError},
      {"an id too large for a double", pingWithId("1e400"), pongWithId("1e400")},
      {"a negative one with a signed exponent", pingWithId("-1E+400"), pongWithId("-1E+400")},
      {"an integer of 401 digits", pingWithId(hugeInteger), pongWithId(hugeInteger)},
      {"an id too small for a double", pingWithId("1e-400"), pongWithId("1e-400")},
      {"a huge number in a member no one reads", R"({"jsonrpc":"2.0","id":1,"x":[1e400],"method":"ping"})", pong},
      {"a huge number in the params of a ping", R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"n":-1e400}})",
       pong},
      {"a method that is a huge number", R"({"jsonrpc":"2.0","id":1,"method":1e400})", parseError},
      {"a huge number that is no JSON number", pingWithId("01e400"), parseError},
      {"a tool argument too large for a double", call(R"({"name":"echo","arguments":{"n":1e400}})"),
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32602,"message":"invalid params"}})"},
      {"a huge number beside the arguments", call(R"({"name":"echo","n":1e400,"arguments":{"text":"ran"}})"),
       R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"text":"ran","type":"text"}],"isError":false}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both transports end the reply with a newline, which the expected texts leave out.
    EXPECT_EQ(overLines(c.message), c.reply + "\n") << "on standard input";
    EXPECT_EQ(overHttp(c.message), c.reply + "\n") << "over HTTP";
  }
}

}  // namespace
}  // namespace vorn::mcp
