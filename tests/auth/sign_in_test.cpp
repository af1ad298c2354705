#include "auth/sign_in.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.h"
#include "support/error_of.h"
#include "support/fake_platform.h"

namespace vorn::auth {
namespace {

using vorn::testing::errorOf;

using namespace std::chrono;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::FakePlatform;

constexpr const char* kTokenPath = "/oauth/v2/token";
constexpr const char* kDevicePath = "/oauth/v2/device_authorization";
constexpr const char* kScope = "openid+profile+email+offline_access+urn%3Azitadel%3Aiam%3Auser%3Aresourceowner";


class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    waitBetweenPolls = [this](const Context&, seconds wait) {
      waits_.push_back(wait.count());
      return waits_.size() <= maxWaits_;
    };
  }
  void TearDown() override {
    waitBetweenPolls = [](const Context& ctx, seconds wait) { return ctx.sleepFor(wait); };
  }

  SignInServer server() const { return {fake_.url(), "client-1"}; }

  FakePlatform fake_;
  std::vector<int64_t> waits_;
  size_t maxWaits_ = 100;
};

TEST_F(SignInTest, StartsTheDeviceFlow) {
  fake_.on("POST", kDevicePath)
      .reply(200, R"({"device_code":"dc","user_code":"ABCD","verification_uri":"https://v","verification_uri_complete":"https://v?c=ABCD","expires_in":600,"interval":3})");
  DeviceAuthResponse response = startDeviceFlow(Context(), server());
  EXPECT_EQ(response.deviceCode, "dc");
  EXPECT_EQ(response.userCode, "ABCD");
  EXPECT_EQ(response.verificationUriComplete, "https://v?c=ABCD");
  EXPECT_EQ(response.expiresIn, 600);
  EXPECT_EQ(response.interval, 3);

  auto request = fake_.lastRequest("POST", kDevicePath);
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, std::string("client_id=client-1&scope=") + kScope);
}

TEST_F(SignInTest, ReportsFailedDeviceAuthorisations) {
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  std::vector<Case> cases = {
      {500, R"({"device_code":"dc"})", "device_authorization returned HTTP 500"},
      {200, "<html>", "decode device_authorization response: "},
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

TEST_F(SignInTest, PollsUntilSignedInAndSlowsDownOnce) {
  fake_.on("POST", kTokenPath)
      .reply(400, R"({"error":"authorization_pending"})")
      .reply(400, R"({"error":"slow_down"})")
      .reply(400, R"({"error":"slow_down"})")
      .reply(200, R"({"access_token":"at","refresh_token":"rt","expires_in":3600,"token_type":"Bearer"})");
  auto before = system_clock::now();
  Token token = pollToken(Context(), server(), "dc", 2);

  EXPECT_THAT(waits_, ElementsAre(2, 2, 7, 7));
  EXPECT_EQ(token.accessToken, "at");
  EXPECT_EQ(token.refreshToken, "rt");
  EXPECT_EQ(token.tokenType, "Bearer");
  EXPECT_GE(token.expiry, before + seconds(3600));
  EXPECT_LE(token.expiry, system_clock::now() + seconds(3600));
  EXPECT_EQ(fake_.lastRequest("POST", kTokenPath).body,
            "client_id=client-1&device_code=dc&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
}

TEST_F(SignInTest, PollsEveryFiveSecondsWithoutAnInterval) {
  fake_.on("POST", kTokenPath).reply(200, R"({"access_token":"at","expires_in":60})");
  pollToken(Context(), server(), "dc", 0);
  EXPECT_THAT(waits_, ElementsAre(5));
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
      {"not json", "decode token response: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(200, c.reply);
    EXPECT_THAT(errorOf([&] { pollToken(Context(), {fake.url(), "client-1"}, "dc", 1); }), StartsWith(c.error));
  }
}

TEST_F(SignInTest, GivesUpWhenTheContextEnds) {
  fake_.on("POST", kTokenPath).reply(400, R"({"error":"authorization_pending"})");
  maxWaits_ = 3;
  EXPECT_EQ(errorOf([&] { pollToken(Context(), server(), "dc", 1); }), "authentication timed out or cancelled");
  EXPECT_EQ(fake_.requests().size(), 3u);
}

TEST_F(SignInTest, WaitsForTheContextByDefault) {
  TearDown();
  Context ctx = Context().withTimeout(milliseconds(50));
  EXPECT_EQ(errorOf([&] { pollToken(ctx, server(), "dc", 1); }), "authentication timed out or cancelled");
}

TEST_F(SignInTest, RefreshesAndKeepsTheRefreshTokenWhenNoneComesBack) {
  struct Case {
    std::string reply;
    std::string refreshToken;
  };
  std::vector<Case> cases = {
      {R"({"access_token":"new","refresh_token":"rotated","expires_in":300,"token_type":"bearer"})", "rotated"},
      {R"({"access_token":"new","expires_in":300,"token_type":"bearer"})", "old-refresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(200, c.reply);
    Token token = refresh(Context(), {fake.url(), "client-1"}, "old-refresh");
    EXPECT_EQ(token.accessToken, "new");
    EXPECT_EQ(token.refreshToken, c.refreshToken);
    EXPECT_EQ(token.tokenType, "bearer");
    EXPECT_FALSE(token.isExpired());
    EXPECT_EQ(fake.lastRequest("POST", kTokenPath).body,
              std::string("client_id=client-1&grant_type=refresh_token&refresh_token=old-refresh&scope=") + kScope);
  }
}

TEST_F(SignInTest, ReportsFailedRefreshes) {
  fake_.on("POST", kTokenPath)
      .reply(400, R"({"error":"invalid_grant","error_description":"revoked"})")
      .reply(200, R"({"access_token":""})");
  EXPECT_EQ(errorOf([&] { refresh(Context(), server(), "r"); }), "refresh error \"invalid_grant\": revoked");
  EXPECT_EQ(errorOf([&] { refresh(Context(), server(), "r"); }), "token response has no access token");
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("", "c"), "r"); }),
              StartsWith("this vornctl was built without AuthDomain and ClientID, so it cannot renew your login"));
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("auth.example", ""), "r"); }),
              HasSubstr("cannot renew your login"));
}

TEST(SignInServerTest, UsesHttpsOnTheBuiltInDomain) {
  SignInServer server = SignInServer::forDomain("auth.vorn.example", "42");
  EXPECT_EQ(server.deviceAuthorizationURL(), "https://auth.vorn.example/oauth/v2/device_authorization");
  EXPECT_EQ(server.tokenURL(), "https://auth.vorn.example/oauth/v2/token");
  EXPECT_EQ(server.clientID, "42");
}

}  // namespace
}  // namespace vorn::auth
