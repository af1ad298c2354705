// How one request is signed, sent and its reply or error turned into a
// result: headers, typed errors, decoding, refusals before sending, and the
// live log stream.

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "client/client.h"
#include "support/cancel_when_blocked.h"
#include "support/error_of.h"
#include "support/fake_platform.h"

namespace vorn::client {
namespace {

using vorn::testing::errorOf;

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::FakePlatform;


// The fake platform lives as long as one test, so replies registered and requests recorded in one
// test never reach another. Tests that need a fresh queue of replies for each table row build
// their own FakePlatform instead.
class TransportTest : public ::testing::Test {
 protected:
  // The fake's URL serves as both API address and sign-in server. The token is a parameter so that
  // a test can pass one that cannot be sent in a header.
  Client makeClient(const std::string& token = "tok") {
    return Client(fake_.url(), auth::SignInServer{fake_.url(), "client"}, auth::bearerToken(token));
  }

  FakePlatform fake_;
};

TEST_F(TransportTest, SignsRequestsWithTokenOrganisationAndApproval) {
  // The optional keeps two situations apart: nullopt means the context carries no approval at all,
  // while "" means it carries an empty one. An empty want value means that the header must be
  // absent.
  struct Case {
    std::string name;
    std::string org;
    std::string defaultApproval;
    std::optional<std::string> contextApproval;
    std::string wantOrg;
    std::string wantApproval;
  };
  // In the last row the client holds ap-1 and the context ap-2, so ap-2 is sent. In the row before
  // it the context holds "", which does not clear the default, so ap-1 is still sent.
  std::vector<Case> cases = {
      {"nothing selected", "", "", std::nullopt, "", ""},
      {"organisation", "z-org", "", std::nullopt, "z-org", ""},
      {"default approval", "", "ap-1", std::nullopt, "", "ap-1"},
      {"empty context approval keeps the default", "", "ap-1", "", "", "ap-1"},
      {"context approval wins", "z-org", "ap-1", "ap-2", "z-org", "ap-2"},
  };
  // One registered reply answers the requests of all five rows, and lastRequest then picks the
  // newest, which belongs to the current row.
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client = makeClient();
    client.setOrg(c.org);
    client.setApproval(c.defaultApproval);
    Context ctx = c.contextApproval ? approvalContext(Context(), *c.contextApproval) : Context();
    client.listProjects(ctx);

    auto request = fake_.lastRequest("GET", "/api/v1/projects");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok");
    // A missing header reads as "", so comparing values alone could not tell an absent header from
    // one sent empty. Hence presence and value are checked separately.
    EXPECT_EQ(request.hasHeader("X-Vorn-Org"), !c.wantOrg.empty());
    EXPECT_EQ(request.header("X-Vorn-Org"), c.wantOrg);
    EXPECT_EQ(request.hasHeader("X-Vorn-Approval"), !c.wantApproval.empty());
    EXPECT_EQ(request.header("X-Vorn-Approval"), c.wantApproval);
    EXPECT_FALSE(request.hasHeader("Content-Type"));
  }
}

// The client is given a token, an organisation and an approval, so their absence below shows that
// signup leaves them out, not that there was nothing to send.
TEST_F(TransportTest, SignupCarriesNoSignIn) {
  fake_.on("POST", "/api/v1/signup").reply(200, "{}");
  Client client = makeClient();
  client.setOrg("z-org");
  client.setApproval("ap-1");
  client.signup(Context(), {"e@x", "u", "p", "o", "", ""});
  auto request = fake_.lastRequest("POST", "/api/v1/signup");
  EXPECT_FALSE(request.hasHeader("Authorization"));
  EXPECT_FALSE(request.hasHeader("X-Vorn-Org"));
  EXPECT_FALSE(request.hasHeader("X-Vorn-Approval"));
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

// A second fake platform plays the target of a redirect. The client has to follow it, otherwise
// there would be no /moved request to inspect, but must drop all three headers on the way.
TEST_F(TransportTest, CredentialsStayOnTheApiHost) {
  FakePlatform elsewhere;
  fake_.on("GET", "/api/v1/projects").reply({302, "", "", {{"Location", elsewhere.url() + "/moved"}}});
  elsewhere.on("GET", "/moved").reply(200, "[]");
  Client client = makeClient();
  client.setOrg("z-org");
  client.setApproval("ap-1");
  client.listProjects(Context());
  auto moved = elsewhere.lastRequest("GET", "/moved");
  EXPECT_FALSE(moved.hasHeader("Authorization"));
  EXPECT_FALSE(moved.hasHeader("X-Vorn-Org"));
  EXPECT_FALSE(moved.hasHeader("X-Vorn-Approval"));
}

// Each row pairs a status and body with the error they should become. Kind names the one error
// type that must be found, and the checks below also require the other three to be missing.
TEST_F(TransportTest, TurnsErrorRepliesIntoPlainOrTypedErrors) {
  enum class Kind { plain, approval, replica, domain };
  struct Case {
    int status;
    std::string body;
    Kind kind;
    std::string message;
  };
  const std::string approval = R"({"approval_id":"ap-9","action":"deploy","expires_at":"2025-05-01T10:00:00Z"})";
  // Status and body must both fit before a typed error is made. The approval body under 400 stays
  // plain, as does a 428 without an approval_id. For 409 the replicas must be a non-empty array of
  // strings: [], "web-1" and ["web-1",2] all fall back to the error text. A body without usable
  // error text gives "server returned HTTP" and the status.
  std::vector<Case> cases = {
      {428, approval, Kind::approval,
       "a person has to approve this first (approval ap-9, action deploy). Ask an owner or admin to approve it in the "
       "platform under Organisation, Agents (or with 'vornctl approvals approve ap-9'), then send the same request "
       "again with this approval: vornctl --approval ap-9, or the MCP tool's approval_id"},
      {400, approval, Kind::plain, "server returned HTTP 400"},
      {428, R"({"error":"needs approval"})", Kind::plain, "needs approval"},
      {409, R"({"error":"pick a replica","replicas":["web-1","web-2"]})", Kind::replica,
       "pick a replica\nrunning replicas:\n  web-1\n  web-2\npass one with --replica <id>"},
      {409, R"({"error":"conflict","replicas":[]})", Kind::plain, "conflict"},
      {409, R"({"error":"conflict","replicas":"web-1"})", Kind::plain, "conflict"},
      {409, R"({"error":"conflict","replicas":["web-1",2]})", Kind::plain, "conflict"},
      {422,
       R"({"error":"verify your domains","domain_verification":[{"domain":"a.example","record_type":"CNAME","record_name":"a.example","record_value":"edge.vorn.example","verified":false},{"record_type":"TXT","record_name":"_vorn.b.example","record_value":"tok"}]})",
       Kind::domain,
       "verify your domains\n\n  CNAME  a.example  edge.vorn.example\n  TXT  _vorn.b.example  tok\n\nAdd the record(s) "
       "at your DNS provider, check with: vornctl domains verify <domain> --project <project>, then deploy again."},
      {404, R"({"error":"project not found"})", Kind::plain, "project not found"},
      {500, "<html>bad gateway</html>", Kind::plain, "server returned HTTP 500"},
      {401, "", Kind::plain, "server returned HTTP 401"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    // A platform for each row keeps its single reply from queueing behind those of earlier rows on
    // the same path.
    FakePlatform fake;
    fake.on("GET", "/api/v1/projects").reply(c.status, c.body);
    Client client(fake.url(), auth::SignInServer{fake.url(), "client"}, auth::bearerToken("tok"));
    try {
      // withStep puts "list projects: " in front of the message. Running the request inside it
      // shows that findError still reaches the typed error once a step has been added around it.
      withStep("list projects", [&] { client.listProjects(Context()); });
      // Without this a call that throws nothing would skip the catch block and the row would pass
      // unchecked.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "list projects: " + c.message);
      EXPECT_EQ(findError<ApprovalRequiredError>(e) != nullptr, c.kind == Kind::approval);
      EXPECT_EQ(findError<ReplicaChoiceError>(e) != nullptr, c.kind == Kind::replica);
      EXPECT_EQ(findError<DomainVerificationError>(e) != nullptr, c.kind == Kind::domain);
      const auto* refused = findError<HttpStatusError>(e);
      EXPECT_EQ(refused != nullptr, c.kind == Kind::plain);
      // The expectation above does not stop the test when it fails, so the pointer has to be
      // tested before it is used.
      if (refused != nullptr) {
        EXPECT_EQ(refused->status(), c.status);
      }
      if (auto* typed = findError<ApprovalRequiredError>(e)) {
        EXPECT_EQ(typed->id(), "ap-9");
        EXPECT_EQ(typed->action(), "deploy");
        EXPECT_EQ(typed->expiresAt().text(), "2025-05-01T10:00:00Z");
      }
      if (auto* typed = findError<ReplicaChoiceError>(e)) {
        EXPECT_EQ(typed->replicas(), (std::vector<std::string>{"web-1", "web-2"}));
      }
      if (auto* typed = findError<DomainVerificationError>(e)) {
        // Both records count as pending: the first says verified false, the second has no verified
        // member at all.
        EXPECT_EQ(typed->pending().size(), 2u);
      }
    }
  }
}

// The 409 body has a replicas list and the 428 body an approval_id, which other calls look at.
// Signup ignores both and reports only the error text, or the status when there is none. The two
// calls use up the two replies in order.
TEST_F(TransportTest, SignupKnowsOnlyTheErrorText) {
  fake_.on("POST", "/api/v1/signup")
      .reply(409, R"({"error":"email taken","replicas":["x"]})")
      .reply(428, R"({"approval_id":"ap"})");
  Client client = makeClient();
  EXPECT_EQ(errorOf([&] { client.signup(Context(), {}); }), "email taken");
  EXPECT_EQ(errorOf([&] { client.signup(Context(), {}); }), "server returned HTTP 428");
}

// Calls that return something and calls that return nothing treat a body differently. An empty 204
// is a decoding error for getOrg but a success for deleteTeam, which does not even mind "not
// json". Where a result is read, unknown members are skipped and whatever follows the first JSON
// value is ignored. 3000000000 is refused because an int32 ends at 2147483647.
TEST_F(TransportTest, DecodesTheFirstValueOfAReply) {
  struct Case {
    int status;
    std::string body;
    bool readsResult;
    std::string error;  // prefix; empty for success
  };
  std::vector<Case> cases = {
      {204, "", true, "decode response: "},
      {204, "", false, ""},
      {200, "not json", false, ""},
      {200, R"({"id":"p1","unknown":{"x":[1]}} {"id":"ignored"})", true, ""},
      {200, "[1]", true, "decode response: expected an object, got an array"},
      {200, R"({"ID":"o","VmCap":3000000000})", true, "decode response: VmCap: number 3000000000 overflows int32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakePlatform fake;
    if (c.readsResult) {
      fake.on("GET", "/api/v1/orgs/me").reply(c.status, c.body);
    } else {
      fake.on("DELETE", "/api/v1/teams/t1").reply(c.status, c.body);
    }
    Client client(fake.url(), auth::SignInServer{fake.url(), "client"}, auth::bearerToken("tok"));
    std::string error = errorOf([&] {
      if (c.readsResult) {
        client.getOrg(Context());
      } else {
        client.deleteTeam(Context(), "t1");
      }
    });
    // An empty prefix would match every string, so success needs an exact comparison with the
    // empty text that errorOf gives when nothing is thrown.
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_THAT(error, StartsWith(c.error));
    }
  }
}

// The body sent is value followed by blanks spaces. JSON allows trailing whitespace, so padding
// changes the size of a reply without changing what it decodes to.
struct ReplyBound {
  std::string name;
  std::string value;
  size_t blanks;      // after the value, to reach a size cheaply
  std::string error;  // empty for success
};

// GoogleTest finds this through the argument's namespace and uses it to describe a parameter. It
// prints the name only, which keeps the million-character value out of the test output.
void PrintTo(const ReplyBound& bound, std::ostream* out) { *out << bound.name; }

// One process for each case, so that the large replies are sent side by side.
class DecodedReplyBounds : public ::testing::TestWithParam<ReplyBound> {};

// An empty expected error stands for success here, because errorOf returns "" when the call does
// not throw.
TEST_P(DecodedReplyBounds, HoldForTheSizeAndNesting) {
  const ReplyBound& c = GetParam();
  FakePlatform fake;
  std::string body = c.value;
  body.append(c.blanks, ' ');
  fake.on("GET", "/api/v1/projects").reply(200, std::move(body));
  Client client(fake.url(), auth::SignInServer{fake.url(), "client"}, auth::bearerToken("tok"));
  EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), c.error);
}

// "[]" takes 2 bytes, so kMaxReplyBody - 2 blanks fill the limit exactly and one more blank
// exceeds it. The nested value is about 1 MB, well under the size limit, so it is the depth check
// that refuses it. The names become part of the test names and therefore must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    TransportTest, DecodedReplyBounds,
    ::testing::Values(
        ReplyBound{"at_the_size_limit", "[]", http::kMaxReplyBody - 2, ""},
        ReplyBound{"one_byte_over_it", "[]", http::kMaxReplyBody - 1,
                   "request GET /api/v1/projects: reply larger than 64 MiB"},
        ReplyBound{"nested_a_million_levels_deep", std::string(1'000'000, '['), 0,
                   "decode response: JSON nested deeper than 512 levels"}),
    [](const ::testing::TestParamInfo<ReplyBound>& info) { return info.param.name; });

TEST_F(TransportTest, ReportsTransportFailuresWithMethodAndPath) {
  std::string url;
  {
    // The platform is destroyed at the end of this block and only its URL is kept, so the request
    // below goes to an address where it no longer answers. The text after the path depends on the
    // system, which is why only the start is compared.
    FakePlatform gone;
    url = gone.url();
  }
  Client client(url, auth::SignInServer{url, "client"}, auth::bearerToken("tok"));
  EXPECT_THAT(errorOf([&] { client.listProjects(Context()); }), StartsWith("request GET /api/v1/projects: "));

  Context cancelled = Context().withCancel();
  // The context is cancelled before the call begins. The failure still names method and path, like
  // a failed connection does.
  cancelled.cancel();
  Client live = makeClient();
  fake_.on("DELETE", "/api/v1/projects/p1").optional();
  EXPECT_EQ(errorOf([&] { live.deleteProject(cancelled, "p1"); }), "request DELETE /api/v1/projects/p1: context canceled");
}

// These values survive percent-escaping unchanged yet alter the path. For example,
// /api/v1/projects/p1/deployments/.. resolves to the project itself, so a call meant for one
// deployment could act on the whole project.
TEST_F(TransportTest, RefusesPathValuesThatWouldAddressAnotherResource) {
  Client client = makeClient();
  for (std::string value : {"", ".", ".."}) {
    SCOPED_TRACE(value);
    std::string error = errorOf([&] { client.getDeployment(Context(), "p1", value); });
    EXPECT_EQ(error, "refused to put \"" + value +
                         "\" into a request path: an empty, \".\" or \"..\" value would address another resource");
  }
  EXPECT_THAT(errorOf([&] { client.deleteProject(Context(), ""); }), HasSubstr("refused to put \"\""));
  // The refusal must come before anything is sent, so the platform may not have recorded a single
  // request.
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(TransportTest, RefusesPathValuesWithControlsOrThatAreNoPlainText) {
  Client client = makeClient();
  // shown is the value as the message has to quote it. Control characters appear escaped, so that
  // printing the error cannot start a new line or drive the terminal.
  struct Case {
    std::string value;
    std::string shown;
  } cases[] = {
      {"web\nX-Admin: yes", "\"web\\nX-Admin: yes\""},
      {"web\x1b[2J", "\"web\\x1b[2J\""},
      {"web\x7f", "\"web\\x7f\""},
      {"web\u0085", "\"web\\u0085\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(errorOf([&] { client.stopDeployment(Context(), "p1", c.value); }),
              "refused to put " + c.shown + " into a request path: it holds control characters; check the name or id");
  }
  const std::string notText = "it is not UTF-8 text; check the name or id";
  const std::string direction = "it holds direction controls, which make it look like another; check the name or id";
  struct Refusal {
    std::string value;
    std::string why;
  } refusals[] = {
      {"ab\x9b" "c", notText},
      {"web\xc3", notText},
      {"ab\u202ec", direction},
      {"web\u200e", direction},
      {"\u2067web", direction},
      {"web\u061c", direction},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(errorOf([&] { client.stopDeployment(Context(), "p1", r.value); }),
              "refused to put " + text::quoted(r.value) + " into a request path: " + r.why);
  }
  EXPECT_TRUE(fake_.requests().empty());

  // Other characters are escaped and sent.
  fake_.on("POST", "/api/v1/projects/p1/deployments/caf%C3%A9%20%2F%E2%80%8B/stop").reply(204);
  // The bytes are escaped one by one: é becomes %C3%A9, the space %20, the slash %2F and the
  // zero-width space %E2%80%8B. With its slash escaped the value stays a single path segment.
  EXPECT_EQ(errorOf([&] { client.stopDeployment(Context(), "p1", "café /\u200b"); }), "");
}

TEST_F(TransportTest, RefusesHeaderValuesWithControlCharacters) {
  // A value can reach a header through the client or through the context. Rows use setUp for the
  // first way and ctx for the second.
  struct Case {
    std::string header;
    std::function<void(Client&)> setUp;
    Context ctx;
  };
  std::vector<Case> cases = {
      {"X-Vorn-Org", [](Client& c) { c.setOrg("org\r\nX-Admin: yes"); }, Context()},
      {"X-Vorn-Approval", [](Client& c) { c.setApproval("ap\n"); }, Context()},
      {"X-Vorn-Approval", [](Client&) {}, approvalContext(Context(), "ap\x01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Client client = makeClient();
    c.setUp(client);
    EXPECT_EQ(errorOf([&] { client.listProjects(c.ctx); }),
              "build request: the value of header " + c.header + " holds a line break or another control character");
  }
  Client badToken = makeClient("secret\nvalue");
  std::string error = errorOf([&] { badToken.listProjects(Context()); });
  EXPECT_EQ(error, "build request: the value of header Authorization holds a line break or another control character");
  // The token is a secret, so the message may name the header but must not repeat its value.
  EXPECT_THAT(error, Not(HasSubstr("secret")));
  EXPECT_TRUE(fake_.requests().empty());
}

// Unlike ordinary requests, the log request leaves out the approval even though the client has
// one.
TEST_F(TransportTest, StreamsLogsWithOnlyTokenAndOrganisation) {
  auto& stream = fake_.on("GET", "/api/v1/projects/p1/deployments/web/logs?follow=true").stream();
  Client client = makeClient();
  client.setOrg("z-org");
  client.setApproval("ap-1");
  http::Response logs = client.streamLogs(Context(), "p1", "web", client::LogStream::follow);
  stream.write("one\n");
  char buffer[16];
  // The first line is read while the stream is still open, which shows that data is handed over as
  // it arrives and not only once the reply is complete. A read returns what is there, here 4 bytes
  // for a buffer of 16.
  size_t n = logs.read(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "one\n");
  stream.write("two\n");
  stream.finish();
  // readAll gives only what has not been read yet, and returns because the stream was finished
  // just before.
  EXPECT_EQ(logs.readAll(), "two\n");
  logs.close();

  auto request = fake_.lastRequest("GET", "/api/v1/projects/p1/deployments/web/logs?follow=true");
  EXPECT_EQ(request.header("Authorization"), "Bearer tok");
  EXPECT_EQ(request.header("X-Vorn-Org"), "z-org");
  EXPECT_FALSE(request.hasHeader("X-Vorn-Approval"));
  EXPECT_FALSE(request.hasHeader("Content-Type"));
}

TEST_F(TransportTest, LogStreamsAreNotBoundByTheReplyLimit) {
  auto& stream = fake_.on("GET", "/api/v1/projects/p1/deployments/web/logs").stream();
  Client client = makeClient();
  // Generous for a busy machine; a stuck stream fails instead of hanging.
  http::Response logs = client.streamLogs(Context().withTimeout(std::chrono::seconds(60)), "p1", "web", client::LogStream::recent);
  // Chunk by chunk, so that neither side holds the whole body.
  const std::string chunk(1 << 20, 'x');
  // The limit is 64 MiB and a chunk 1 MiB, so this makes 65 chunks, one more than an ordinary
  // reply may hold.
  const size_t chunks = http::kMaxReplyBody / chunk.size() + 1;
  std::vector<char> buffer(chunk.size());
  size_t received = 0;
  for (size_t i = 0; i < chunks; ++i) {
    stream.write(chunk);
    // One read may return less than asked for, so it is repeated until the chunk is complete.
    // Asking for at most left bytes avoids waiting for data that is not written until the next
    // round.
    for (size_t left = chunk.size(); left > 0;) {
      size_t n = logs.read(buffer.data(), left);
      // A read of 0 bytes means the end of the stream. Stopping here also keeps the loop from
      // running forever, since left would no longer shrink.
      ASSERT_GT(n, 0u) << "the stream ended after " << received << " bytes";
      left -= n;
      received += n;
    }
  }
  stream.finish();
  EXPECT_EQ(logs.read(buffer.data(), buffer.size()), 0u);
  EXPECT_GT(received, http::kMaxReplyBody);
}

TEST_F(TransportTest, EndsAFollowedLogStreamWhenCancelled) {
  // Nothing is written and the stream is not finished, so only the cancellation can end the
  // readAll below.
  fake_.on("GET", "/api/v1/projects/p1/deployments/web/logs?follow=true").stream();
  Client client = makeClient();
  Context ctx = Context().withCancel();
  http::Response logs = client.streamLogs(ctx, "p1", "web", client::LogStream::follow);
  // readAll blocks this thread, so the helper that cancels the context has to be in place before
  // it is called.
  testing::CancelWhenBlocked canceller(ctx);
  EXPECT_EQ(errorOf([&] { logs.readAll(); }), "context canceled");
  EXPECT_TRUE(canceller.cancelledWhileBlocked()) << "cancelled before the read waited";
}

// The status is checked when the stream is opened, so the call itself throws. The message gives
// only the status, not the error text from the body as other requests do.
TEST_F(TransportTest, RefusesALogStreamWithAnotherStatus) {
  fake_.on("GET", "/api/v1/projects/p1/deployments/web/logs").reply(404, R"({"error":"no such app"})");
  Client client = makeClient();
  EXPECT_EQ(errorOf([&] { client.streamLogs(Context(), "p1", "web", client::LogStream::recent); }), "logs: status 404");
}

}  // namespace
}  // namespace vorn::client
