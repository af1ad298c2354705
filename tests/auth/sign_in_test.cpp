#include "auth/sign_in.h"

#include <limits>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "support/error_of.h"
#include "support/fake_platform.h"
#include "support/scoped_override.h"

namespace vorn::auth {
namespace {

using vorn::testing::errorOf;

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::FakePlatform;
using testing::Route;

constexpr const char* kTokenPath = "/oauth/v2/token";
constexpr const char* kDevicePath = "/oauth/v2/device_authorization";
constexpr const char* kScope = "openid+profile+email+offline_access+urn%3Azitadel%3Aiam%3Auser%3Aresourceowner";
constexpr const char* kSignedIn = R"({"access_token":"at","refresh_token":"rt","expires_in":3600})";

// Replies after which the sign-in server may still answer: a poll goes on,
// a renewal keeps the stored sign-in. Each scripts one reply of the route.
struct Unsteady {
  std::string name;
  std::function<void(Route&)> script;
  std::string error;  // what a renewal says of it
};

std::vector<Unsteady> unsteadyReplies() {
  auto reply = [](int status, std::string body, std::string type = "application/json") {
    return [=](Route& route) { route.reply(status, body, type); };
  };
  return {
      {"503 temporarily_unavailable",
       reply(503, R"({"error":"temporarily_unavailable","error_description":"down for maintenance"})"),
       "refresh error \"temporarily_unavailable\": down for maintenance"},
      {"400 temporarily_unavailable", reply(400, R"({"error":"temporarily_unavailable"})"),
       "refresh error \"temporarily_unavailable\": "},
      {"500 server_error", reply(500, R"({"error":"server_error","error_description":"oops"})"),
       "refresh error \"server_error\": oops"},
      {"502 page", reply(502, "<html>Bad Gateway</html>", "text/html"), "token endpoint returned HTTP 502"},
      {"empty 500", reply(500, "", ""), "token endpoint returned HTTP 500"},
      {"200 no JSON", reply(200, "<html>", "text/html"), "decode token response: "},
      {"broken connection", [](Route& route) { route.stream(200, "application/json").cut(); }, "token request: "},
  };
}

class SignInTest : public ::testing::Test {
 protected:
  SignInServer server() const { return {fake_.url(), "client-1"}; }

  FakePlatform fake_;
  std::vector<int64_t> waits_;
  size_t maxWaits_ = 100;
  // Counts the waits instead of spending them.
  std::optional<testing::ScopedOverride<decltype(waitBetweenPolls)>> countedWaits_{
      std::in_place, waitBetweenPolls, [this](const Context&, seconds wait) {
        waits_.push_back(wait.count());
        return waits_.size() <= maxWaits_;
      }};
};

TEST_F(SignInTest, StartsTheDeviceFlow) {
  fake_.on("POST", kDevicePath)
      .reply(200, R"({"device_code":"dc","user_code":"ABCD","verification_uri":"https://v","verification_uri_complete":"https://v?c=ABCD","expires_in":600,"interval":3})");
  DeviceAuthResponse response = startDeviceFlow(Context(), server());
  EXPECT_EQ(response.deviceCode, "dc");
  EXPECT_EQ(response.userCode, "ABCD");
  EXPECT_EQ(response.verificationUriComplete, "https://v?c=ABCD");
  EXPECT_EQ(response.expiresIn.count, 600);
  EXPECT_EQ(response.interval.count, 3);

  auto request = fake_.lastRequest("POST", kDevicePath);
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, std::string("client_id=client-1&scope=") + kScope);
}

TEST_F(SignInTest, ReadsTheDeviceReplysSecondsInEveryWholeForm) {
  fake_.on("POST", kDevicePath).reply(200, R"({"device_code":"dc","expires_in":"600","interval":3.0})");
  DeviceAuthResponse response = startDeviceFlow(Context(), server());
  EXPECT_EQ(response.expiresIn.count, 600);
  EXPECT_EQ(response.interval.count, 3);
}

TEST_F(SignInTest, ReportsFailedDeviceAuthorisations) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  std::vector<Case> cases = {
      {400, R"({"error":"invalid_client","error_description":"no such client\u001b[2J"})",
       "device_authorization error \"invalid_client\": no such client\\x1b[2J"},
      {500, R"({"device_code":"dc"})", "device_authorization returned HTTP 500"},
      {502, "<html>Bad Gateway</html>", "device_authorization returned HTTP 502"},
      {200, "<html>", "decode device_authorization response: "},
      {200, R"({"device_code":"dc","expires_in":"soon"})",
       "decode device_authorization response: expires_in: expected whole seconds, got a string"},
      {200, R"({"user_code":"ABCD"})", "empty device_code in response — check your auth_domain and client_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakePlatform fake;
    fake.on("POST", kDevicePath).reply(c.status, c.body);
    EXPECT_THAT(errorOf([&] { startDeviceFlow(Context(), {fake.url(), "client-1"}); }), StartsWith(c.error));
  }
  EXPECT_THAT(errorOf([&] { startDeviceFlow(Context(), {"http://127.0.0.1:1", "c"}); }),
              StartsWith("device_authorization request: "));
}

// Both ways to a sign-in, the device flow and the renewal, keep a reply with
// an access token whatever else it holds.
TEST_F(SignInTest, KeepsEveryTokenReplyWithAnAccessToken) {
  struct Case {
    std::string fields;  // of the reply, after its access token
    seconds lifetime;
    std::string tokenType;
    std::string scope;
  };
  const seconds assumed = minutes(5);
  std::vector<Case> cases = {
      {R"("expires_in":3600,"token_type":"Bearer","scope":"openid")", seconds(3600), "Bearer", "openid"},
      {R"("expires_in":40.0)", seconds(40), "", ""},
      {R"("expires_in":"3600")", seconds(3600), "", ""},
      {R"("expires_in":"1.2e3")", seconds(1200), "", ""},
      {R"("expires_in":99999999999)", hours(24 * 365), "", ""},
      {R"("expires_in":40.5)", assumed, "", ""},
      {R"("expires_in":"soon")", assumed, "", ""},
      {R"("expires_in":1e30)", assumed, "", ""},
      {R"("expires_in":0)", assumed, "", ""},
      {R"("expires_in":-60)", assumed, "", ""},
      {R"("expires_in":null)", assumed, "", ""},
      {R"("token_type":"Bearer")", assumed, "Bearer", ""},
      {R"("expires_in":60,"token_type":7,"scope":["openid"],"refresh_token":false)", seconds(60), "", ""},
  };
  const Token current{"old", "old-refresh", system_clock::now(), "Bearer", "granted"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(200, R"({"access_token":"at",)" + c.fields + "}");
    auto before = system_clock::now();
    Token polled = pollToken(Context(), {fake.url(), "client-1"}, "dc", 1);
    Token renewed = refresh(Context(), {fake.url(), "client-1"}, current);
    auto after = system_clock::now();

    for (const Token& token : {polled, renewed}) {
      EXPECT_EQ(token.accessToken, "at");
      EXPECT_EQ(token.tokenType, c.tokenType);
      EXPECT_GE(token.expiry, before + c.lifetime);
      EXPECT_LE(token.expiry, after + c.lifetime);
    }
    EXPECT_EQ(polled.scope, c.scope);
    EXPECT_EQ(renewed.scope, c.scope.empty() ? "granted" : c.scope);
  }
}

TEST_F(SignInTest, SlowsDownByFiveSecondsEachTime) {
  fake_.on("POST", kTokenPath)
      .reply(400, R"({"error":"authorization_pending"})")
      .reply(400, R"({"error":"slow_down"})")
      .reply(400, R"({"error":"slow_down"})")
      .reply(200, R"({"access_token":"at","refresh_token":"rt","expires_in":3600,"token_type":"Bearer"})");
  Token token = pollToken(Context(), server(), "dc", 2);

  EXPECT_THAT(waits_, ElementsAre(2, 2, 7, 12));
  EXPECT_EQ(token.accessToken, "at");
  EXPECT_EQ(token.refreshToken, "rt");
  EXPECT_EQ(token.tokenType, "Bearer");
  EXPECT_EQ(fake_.lastRequest("POST", kTokenPath).body,
            "client_id=client-1&device_code=dc&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
}

TEST_F(SignInTest, PollsEveryFiveSecondsWithoutAnIntervalAndAtMostYearly) {
  constexpr int64_t kYear = 365 * 24 * 3600;
  struct Case {
    int64_t interval;
    std::vector<int64_t> waits;
  };
  for (const Case& c : std::vector<Case>{{0, {5, 10}}, {-3, {5, 10}}, {kYear - 2, {kYear - 2, kYear}},
                                         {std::numeric_limits<int64_t>::max(), {kYear, kYear}}}) {
    SCOPED_TRACE(c.interval);
    waits_.clear();
    FakePlatform fake;
    fake.on("POST", kTokenPath)
        .reply(400, R"({"error":"slow_down"})")
        .reply(200, R"({"access_token":"at","expires_in":60})");
    pollToken(Context(), {fake.url(), "client-1"}, "dc", c.interval);
    EXPECT_EQ(waits_, c.waits);
  }
}

TEST_F(SignInTest, PollsOnAtTheSameIntervalWhenTheServerCannotAnswer) {
  for (const Unsteady& c : unsteadyReplies()) {
    SCOPED_TRACE(c.name);
    waits_.clear();
    FakePlatform fake;
    Route& route = fake.on("POST", kTokenPath);
    route.reply(400, R"({"error":"slow_down"})");
    c.script(route);
    route.reply(200, kSignedIn);
    EXPECT_EQ(pollToken(Context(), {fake.url(), "client-1"}, "dc", 2).accessToken, "at");
    EXPECT_THAT(waits_, ElementsAre(2, 7, 7));
  }
}

TEST_F(SignInTest, EndsPollingOnRefusals) {
  struct Case {
    std::string reply;
    std::string error;
  };
  std::vector<Case> cases = {
      {R"({"error":"access_denied"})", "access denied"},
      {R"({"error":"expired_token"})", "device code expired — run 'vornctl login' again"},
      {R"({"error":"invalid_grant","error_description":"no such code"})", "token error \"invalid_grant\": no such code"},
      {R"({"expires_in":60})", "token response has no access token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(400, c.reply);
    EXPECT_EQ(errorOf([&] { pollToken(Context(), {fake.url(), "client-1"}, "dc", 1); }), c.error);
  }
}

TEST_F(SignInTest, GivesUpWhenTheContextEnds) {
  const std::pair<int, std::string> replies[] = {{400, R"({"error":"authorization_pending"})"},
                                                 {503, R"({"error":"temporarily_unavailable"})"}};
  for (const auto& [status, reply] : replies) {
    SCOPED_TRACE(reply);
    waits_.clear();
    maxWaits_ = 3;
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(status, reply);
    EXPECT_EQ(errorOf([&] { pollToken(Context(), {fake.url(), "client-1"}, "dc", 1); }),
              "authentication timed out or cancelled");
    EXPECT_EQ(fake.requests().size(), 3u);
  }
}

TEST_F(SignInTest, SaysTheSignInEndedWhenItEndsDuringAPoll) {
  Context ctx = Context().withCancel();
  // A reply whose body never comes: only the end of the context ends the poll.
  testing::Stream& reply = fake_.on("POST", kTokenPath).stream(200, "application/json");
  std::thread ender([&] {
    reply.waitUntilOpened();
    ctx.cancel();
  });
  std::string error = errorOf([&] { pollToken(ctx, server(), "dc", 1); });
  ender.join();
  EXPECT_EQ(error, "authentication timed out or cancelled");
  EXPECT_THAT(waits_, ElementsAre(1));
  EXPECT_EQ(fake_.requests().size(), 1u);
}

TEST_F(SignInTest, WaitsForTheContextByDefault) {
  countedWaits_.reset();
  Context ctx = Context().withTimeout(milliseconds(50));
  EXPECT_EQ(errorOf([&] { pollToken(ctx, server(), "dc", 1); }), "authentication timed out or cancelled");
}

TEST_F(SignInTest, RenewsWithTheGrantedScope) {
  struct Case {
    std::string scope;  // of the sign-in renewed
    std::string reply;
    std::string sent;
    std::string refreshToken;
    std::string renewedScope;
  };
  const std::string form = "client_id=client-1&grant_type=refresh_token&refresh_token=old-refresh";
  std::vector<Case> cases = {
      {"openid profile", R"({"access_token":"new","refresh_token":"rotated","scope":"openid"})",
       form + "&scope=openid+profile", "rotated", "openid"},
      {"openid", R"({"access_token":"new"})", form + "&scope=openid", "old-refresh", "openid"},
      {"", R"({"access_token":"new","scope":"openid email"})", form, "old-refresh", "openid email"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(200, c.reply);
    Token token = refresh(Context(), {fake.url(), "client-1"},
                          {"old", "old-refresh", system_clock::now(), "Bearer", c.scope});
    EXPECT_EQ(token.accessToken, "new");
    EXPECT_EQ(token.refreshToken, c.refreshToken);
    EXPECT_EQ(token.scope, c.renewedScope);
    EXPECT_EQ(fake.lastRequest("POST", kTokenPath).body, c.sent);
  }
}

TEST_F(SignInTest, TellsARefusedRenewalFromAServerThatCannotAnswer) {
  struct Case {
    std::string name;
    std::function<void(Route&)> script;
    std::string error;
    bool unreachable;
    milliseconds timeout = http::kRequestTimeout;
  };
  std::vector<Case> cases = {
      {"refused",
       [](Route& route) { route.reply(400, R"({"error":"invalid_grant","error_description":"revoked"})"); },
       "refresh error \"invalid_grant\": revoked", false},
      {"no access token", [](Route& route) { route.reply(200, R"({"access_token":""})"); },
       "token response has no access token", false},
      // Without an answer within the time-out; the test's own deadline ends
      // the renewal when nothing else does.
      {"never answered",
       [](Route& route) {
         route.stream(200, "application/json");
         route.optional();  // under load the time-out may pass before the request is made
       },
       "token request: timed out after 200ms", true, milliseconds(200)},
  };
  for (const Unsteady& u : unsteadyReplies()) cases.push_back({u.name, u.script, u.error, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    c.script(fake.on("POST", kTokenPath));
    try {
      refresh(Context().withTimeout(testing::waitLimit), {fake.url(), "client-1", c.timeout}, Token{"old", "r"});
      ADD_FAILURE() << "renewed";
    } catch (const Error& e) {
      EXPECT_THAT(e.message(), StartsWith(c.error));
      EXPECT_EQ(dynamic_cast<const ServerUnreachableError*>(&e) != nullptr, c.unreachable);
    }
  }
}

TEST_F(SignInTest, CannotRenewWithoutSignInSettings) {
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("", "c"), Token{"old", "r"}); }),
              StartsWith("this vornctl was built without AuthDomain and ClientID, so it cannot renew your login"));
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("auth.example", ""), Token{"old", "r"}); }),
              HasSubstr("cannot renew your login"));
}

TEST(SignInServerTest, UsesHttpsOnTheBuiltInDomain) {
  SignInServer server = SignInServer::forDomain("auth.vorn.example", "42");
  EXPECT_EQ(server.deviceAuthorizationURL(), "https://auth.vorn.example/oauth/v2/device_authorization");
  EXPECT_EQ(server.tokenURL(), "https://auth.vorn.example/oauth/v2/token");
  EXPECT_EQ(server.clientID, "42");
  EXPECT_EQ(server.timeout, seconds(60));
}

}  // namespace
}  // namespace vorn::auth
