/*
 * Drives the OAuth device sign-in and the token renewal against a scripted HTTP server and checks
 * what they send, return, wait for, warn of and throw. A test scripts replies on a route, calls
 * startDeviceFlow, pollToken or refresh with the fake's URL, then compares the outcome. The
 * fixture swaps waitBetweenPolls for a recorder, so polls run without delay and the sequence of
 * waits becomes something to assert. Table-driven tests build a fresh FakePlatform for a case, but
 * share the fixture's waits_ and warnings_, so loops that check these must clear them first.
 */
#include "auth/sign_in.h"

#include <ctime>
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
// Already form-encoded, since it is compared with the raw request body: "+" stands for a space and
// "%3A" for a colon.
constexpr const char* kScope = "openid+profile+email+offline_access+urn%3Azitadel%3Aiam%3Auser%3Aresourceowner";
// The reply that ends a poll with success where a test cares about the waits or warnings before
// it, not about the token's fields.
constexpr const char* kSignedIn = R"({"access_token":"at","refresh_token":"rt","expires_in":3600})";
// Expected word for word by both the poll and the renewal tests, so a change of the message has to
// be made here too.
constexpr const char* kUnsendable =
    "the sign-in server sent an access token that cannot be used: it holds a line break or another control "
    "character";

constexpr const char* kUnkeepable =
    "the sign-in server sent a sign-in that cannot be kept: it is larger than 128.0 KiB, the most vornctl stores";

// A token reply whose access token is `length` bytes long.
std::string withAccessTokenOf(size_t length) {
  // The length counts the access token alone. With kMaxSignInBytes the token by itself uses up the
  // limit, and the refresh token and other fields take the sign-in past it.
  return R"({"access_token":")" + std::string(length, 'a') + R"(","refresh_token":"rt","expires_in":3600})";
}

// Replies after which the sign-in server may still answer: a poll goes on,
// a renewal keeps the stored sign-in. Each scripts one reply of the route.
struct Unsteady {
  std::string name;
  std::function<void(Route&)> script;
  std::string error;  // what a renewal says of it
  // With "none" no usable reply arrived, as on a cut connection; "error" means the server did
  // reply. The poll's warning is worded by this value, and the renewal's error reports it.
  ServerUnreachableError::Answer answer = ServerUnreachableError::Answer::error;
};

// Shared by the poll and the renewal tests, so both are held to the same idea of a passing
// failure. The error code in the body counts as well as the status: a 400 with
// "temporarily_unavailable" belongs here, while a 400 with "invalid_grant" ends the sign-in. A 200
// whose body is no JSON belongs here too.
std::vector<Unsteady> unsteadyReplies() {
  auto reply = [](int status, std::string body, std::string type = "application/json") {
    // Captures by copy, because the returned function runs long after the parameters of this call
    // are gone.
    return [=](Route& route) { route.reply(status, body, type); };
  };
  return {
      {"503 temporarily_unavailable",
       reply(503, R"({"error":"temporarily_unavailable","error_description":"down for maintenance"})"),
       "refresh error \"temporarily_unavailable\": down for maintenance"},
      {"400 temporarily_unavailable", reply(400, R"({"error":"temporarily_unavailable"})"),
       "refresh error \"temporarily_unavailable\""},
      {"500 server_error", reply(500, R"({"error":"server_error","error_description":"oops"})"),
       "refresh error \"server_error\": oops"},
      {"502 page", reply(502, "<html>Bad Gateway</html>", "text/html"), "token endpoint returned HTTP 502"},
      {"empty 500", reply(500, "", ""), "token endpoint returned HTTP 500"},
      {"200 no JSON", reply(200, "<html>", "text/html"), "decode token response: "},
      {"broken connection", [](Route& route) { route.stream(200, "application/json").cut(); }, "token request: ",
       ServerUnreachableError::Answer::none},
  };
}

// Holds what the tests observe of a poll. The override's callback writes to waits_ and reads
// maxWaits_ through `this`; countedWaits_ is declared after them and so is destroyed first, which
// keeps the callback from outliving the members it uses.
class SignInTest : public ::testing::Test {
 protected:
  SignInServer server() const { return {fake_.url(), "client-1"}; }
  // Polls with the fixed device code "dc" and collects the warnings, so that a test can check both
  // their text and how often they come. The server is a parameter because the loops use a fake of
  // their own instead of fake_.
  Token poll(const Context& ctx, const SignInServer& server, int64_t interval) {
    return pollToken(ctx, server, "dc", interval, [this](const std::string& warning) { warnings_.push_back(warning); });
  }

  FakePlatform fake_;
  std::vector<std::string> warnings_;
  std::vector<int64_t> waits_;
  // How many waits report that polling may go on; the next one reports the end of the context. The
  // default of 100 stops a poll that would otherwise never end.
  size_t maxWaits_ = 100;
  // Counts the waits instead of spending them.
  std::optional<testing::ScopedOverride<decltype(waitBetweenPolls)>> countedWaits_{
      std::in_place, waitBetweenPolls, [this](const Context&, seconds wait) {
        // Recorded before the limit is checked, so the wait that ends the polling is in waits_
        // too: with maxWaits_ at 3, the fourth wait is stored and returns false, after three
        // requests.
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
  // Read through codeLifetime() and not the raw field, since that is where a missing or unusable
  // figure turns into the assumed lifetime.
  EXPECT_EQ(response.codeLifetime(), seconds(600));
  EXPECT_EQ(response.interval->count, 3);

  auto request = fake_.lastRequest("POST", kDevicePath);
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
  // Compares the whole body, so the order of the fields and their encoding are fixed as well as
  // their values.
  EXPECT_EQ(request.body, std::string("client_id=client-1&scope=") + kScope);
}

// As leniently as the token reply: a figure that cannot be used is left
// out, and the login takes its own (a code of 15 minutes, polls every 5
// seconds) rather than ending before its first poll.
TEST_F(SignInTest, ReadsTheDeviceReplysFiguresInEveryForm) {
  // The cap on both figures, in seconds: 365 * 24 * 3600 = 31536000. It keeps huge figures such as
  // 1e20, which no int64_t can hold, from overflowing later sums.
  constexpr int64_t kYear = 365 * 24 * 3600;
  struct Case {
    std::string fields;  // after the device code
    seconds lifetime;
    std::optional<int64_t> interval;
  };
  const seconds assumed = minutes(15);
  // Fractions round up, so 599.2 becomes 600 and 2.5 becomes 3, and numbers in strings count, so
  // "1.2e3" is 1200. Zero and negative figures differ by field: a lifetime falls back to 15
  // minutes, while an interval is kept as 0, which pollToken then treats as 5 seconds. An interval
  // of the wrong type is left unset.
  std::vector<Case> cases = {
      {R"("expires_in":600,"interval":3)", seconds(600), 3},
      {R"("expires_in":"600","interval":3.0)", seconds(600), 3},
      {R"("expires_in":599.2,"interval":2.5)", seconds(600), 3},
      {R"("expires_in":"1.2e3","interval":"2")", seconds(1200), 2},
      {R"("expires_in":1e20,"interval":"1e20")", seconds(kYear), kYear},
      {R"("expires_in":9223372036854775807,"interval":99999999999999999999)", seconds(kYear), kYear},
      {R"("expires_in":"soon","interval":"often")", assumed, std::nullopt},
      {R"("expires_in":0,"interval":0)", assumed, 0},
      {R"("expires_in":-60,"interval":-1)", assumed, 0},
      {R"("expires_in":null,"interval":[5])", assumed, std::nullopt},
      {R"("user_code":"ABCD")", assumed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    FakePlatform fake;
    fake.on("POST", kDevicePath).reply(200, R"({"device_code":"dc",)" + c.fields + "}");
    DeviceAuthResponse response = startDeviceFlow(Context(), {fake.url(), "client-1"});
    EXPECT_EQ(response.deviceCode, "dc");
    EXPECT_EQ(response.codeLifetime(), c.lifetime);
    // Unwraps the interval to its plain count, so that an unset interval and one of 0 stay
    // distinct in the comparison.
    EXPECT_EQ(response.interval ? std::optional(response.interval->count) : std::nullopt, c.interval);
  }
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
      {200, R"({"user_code":"ABCD"})", "empty device_code in response — check your auth_domain and client_id"},
      {200, R"({"device_code":42})", "empty device_code in response — check your auth_domain and client_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    FakePlatform fake;
    fake.on("POST", kDevicePath).reply(c.status, c.body);
    // Matches the start only, because what follows "decode device_authorization response: " comes
    // from the JSON parser.
    EXPECT_THAT(errorOf([&] { startDeviceFlow(Context(), {fake.url(), "client-1"}); }), StartsWith(c.error));
  }
  // Port 1 on the local machine stands for a server that refuses the connection; the rest of the
  // message depends on the platform.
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
  // The lifetime taken when the reply gives none that can be used: missing, null, zero, negative
  // or not a number. It is shorter than the 15 minutes assumed for a device code.
  const seconds assumed = minutes(5);
  const seconds year = hours(24 * 365);
  // Optional fields of the wrong type are treated as absent and do not fail the reply: in the last
  // case the numeric token type, the list of scopes and the false refresh token are dropped, while
  // the 60 seconds still count.
  std::vector<Case> cases = {
      {R"("expires_in":3600,"token_type":"Bearer","scope":"openid")", seconds(3600), "Bearer", "openid"},
      {R"("expires_in":40.0)", seconds(40), "", ""},
      {R"("expires_in":"3600")", seconds(3600), "", ""},
      {R"("expires_in":"1.2e3")", seconds(1200), "", ""},
      {R"("expires_in":40.5)", seconds(41), "", ""},
      // Anything over a year is a year, whatever its form.
      {R"("expires_in":99999999999)", year, "", ""},
      {R"("expires_in":1e20)", year, "", ""},
      {R"("expires_in":"1e30")", year, "", ""},
      {R"("expires_in":18446744073709551615)", year, "", ""},
      {R"("expires_in":"soon")", assumed, "", ""},
      {R"("expires_in":0)", assumed, "", ""},
      {R"("expires_in":-60)", assumed, "", ""},
      {R"("expires_in":null)", assumed, "", ""},
      {R"("token_type":"Bearer")", assumed, "Bearer", ""},
      {R"("expires_in":60,"token_type":7,"scope":["openid"],"refresh_token":false)", seconds(60), "", ""},
  };
  // Has a token type and a scope of its own to show what a renewal carries over: the scope is kept
  // when the reply names none, the token type is not.
  const Token current{"old", "old-refresh", system_clock::now(), "Bearer", "granted"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(200, R"({"access_token":"at",)" + c.fields + "}");
    // The expiry is set from the clock inside the calls, so its exact value is unknown. Taken
    // before and after both calls, these two times bound it: before + lifetime <= expiry <= after
    // + lifetime.
    auto before = system_clock::now();
    // The route has one scripted reply and serves it to both requests, the poll's and the
    // renewal's.
    Token polled = poll(Context(), {fake.url(), "client-1"}, 1);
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
  Token token = poll(Context(), server(), 2);

  // A wait comes before each poll, the first included, so four replies give four waits. The
  // pending reply leaves the interval at 2; the two slow_down replies raise it to 7 and then 12,
  // and the raise lasts.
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
  // The first wait shows how the given interval is read, the second what slow_down adds to it.
  // Zero and negative intervals become 5, then 10. At kYear - 2 the added 5 would pass the cap, so
  // the second wait is kYear; the largest int64_t is capped before the addition and cannot
  // overflow.
  for (const Case& c : std::vector<Case>{{0, {5, 10}}, {-3, {5, 10}}, {kYear - 2, {kYear - 2, kYear}},
                                         {std::numeric_limits<int64_t>::max(), {kYear, kYear}}}) {
    SCOPED_TRACE(c.interval);
    waits_.clear();
    FakePlatform fake;
    fake.on("POST", kTokenPath)
        .reply(400, R"({"error":"slow_down"})")
        .reply(200, R"({"access_token":"at","expires_in":60})");
    poll(Context(), {fake.url(), "client-1"}, c.interval);
    EXPECT_EQ(waits_, c.waits);
  }
}

TEST_F(SignInTest, PollsOnAtTheSameIntervalWhenTheServerCannotAnswerAndSaysSoOnce) {
  for (const Unsteady& c : unsteadyReplies()) {
    SCOPED_TRACE(c.name);
    waits_.clear();
    warnings_.clear();
    FakePlatform fake;
    Route& route = fake.on("POST", kTokenPath);
    // Raises the interval from 2 to 7 first, so the waits show that the failures after it neither
    // raise it further nor reset it to 2.
    route.reply(400, R"({"error":"slow_down"})");
    c.script(route);
    // Scripted twice on purpose: two failures in a row must still give a single warning.
    c.script(route);
    route.reply(200, kSignedIn);
    EXPECT_EQ(poll(Context(), {fake.url(), "client-1"}, 2).accessToken, "at");
    EXPECT_THAT(waits_, ElementsAre(2, 7, 7, 7));
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_THAT(warnings_[0], StartsWith(c.answer == ServerUnreachableError::Answer::none
                                             ? "Warning: the sign-in server cannot be reached ("
                                             : "Warning: the sign-in server answered with an error ("));
    EXPECT_THAT(warnings_[0], ::testing::EndsWith("); still trying until the code expires"));
  }
}

// What a reply asks for the wait before the next poll: 429 slows polling
// down as "slow_down" does, and Retry-After (on a 429 or a 5xx) makes the
// next wait at least what it says.
TEST_F(SignInTest, WaitsAtLeastAsLongAsTheServerAsks) {
  // The three forms of an HTTP date.
  const std::string imfFixdate = "%a, %d %b %Y %H:%M:%S GMT", rfc850 = "%A, %d-%b-%y %H:%M:%S GMT",
                    asctime = "%a %b %e %H:%M:%S %Y";
  // Formats in UTC, as HTTP dates require. A default time point is the epoch, which gives the
  // table a date long past.
  auto httpDate = [](system_clock::time_point at, const std::string& form) {
    std::time_t time = system_clock::to_time_t(at);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char text[64];
    std::strftime(text, sizeof text, form.c_str(), &utc);
    return std::string(text);
  };
  struct Case {
    std::string name;
    testing::Reply reply;
    std::vector<int64_t> waits;  // with interval 1, the next reply pending
    bool warned;
    std::string error;  // empty: signed in
  };
  // 8760h is the cap of 365 days times 24 hours: both the 20-digit number and the date in 9999 are
  // cut to it before the message is made.
  const std::string pastTheCode =
      "the sign-in server asked to wait 8760h0m0s before the next poll, longer than the code lives — run 'vornctl "
      "login' again later";
  const std::string unavailable = R"({"error":"temporarily_unavailable"})";
  const std::string limited = R"({"error":"rate_limited","error_description":"too many requests"})";
  // The three waits are the one before the first poll, the one the tested reply leads to, and the
  // one after the pending reply. Retry-After stretches just the next wait: a 503 asking for 30
  // gives 1, 30, 1. A 429 also raises the interval from 1 to 6, so the same header gives 1, 30, 6.
  // When the header asks for less than the interval, as 2 against 6, the interval wins.
  std::vector<Case> cases = {
      {"503 with Retry-After", {503, unavailable, "application/json", {{"Retry-After", "30"}}}, {1, 30, 1}, true},
      {"503 page with Retry-After", {503, "busy", "text/plain", {{"Retry-After", "30"}}}, {1, 30, 1}, true},
      {"429 with Retry-After", {429, limited, "application/json", {{"Retry-After", "30"}}}, {1, 30, 6}, false},
      {"429 page without Retry-After", {429, "slow down", "text/plain"}, {1, 6, 6}, false},
      {"slow_down with a shorter Retry-After", {400, R"({"error":"slow_down"})", "application/json",
       {{"Retry-After", "2"}}}, {1, 6, 6}, false},
      {"Retry-After long past", {503, unavailable, "application/json", {{"Retry-After", httpDate({}, imfFixdate)}}}, {1, 1, 1},
       true},
      {"Retry-After unreadable", {503, unavailable, "application/json", {{"Retry-After", "soon"}}}, {1, 1, 1}, true},
      // Past the code's expiry: no poll after the wait could sign in.
      {"429 with a Retry-After of 20 digits", {429, limited, "application/json",
       {{"Retry-After", "99999999999999999999"}}}, {1}, false, pastTheCode},
      {"503 with a Retry-After date in 9999", {503, unavailable, "application/json",
       {{"Retry-After", "Fri, 31 Dec 9999 23:59:59 GMT"}}}, {1}, false, pastTheCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    waits_.clear();
    warnings_.clear();
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(c.reply).reply(400, R"({"error":"authorization_pending"})").reply(200, kSignedIn);
    // Ends as the code expires.
    Context code = Context().withTimeout(minutes(15));
    std::string signedIn;
    // The token is stored inside the call, so signedIn stays empty when the poll throws, which the
    // next check relies on.
    EXPECT_EQ(errorOf([&] { signedIn = poll(code, {fake.url(), "client-1"}, 1).accessToken; }), c.error);
    EXPECT_EQ(signedIn, c.error.empty() ? "at" : "");
    EXPECT_EQ(waits_, c.waits);
    EXPECT_EQ(warnings_.size(), c.warned ? 1u : 0u);
  }

  // A date in each form: the time from now to it, which the clock shortens
  // while the test runs.
  for (const std::string& form : {imfFixdate, rfc850, asctime}) {
    std::string date = httpDate(system_clock::now() + hours(1), form);
    SCOPED_TRACE(date);
    waits_.clear();
    FakePlatform fake;
    fake.on("POST", kTokenPath)
        .reply({503, unavailable, "application/json", {{"Retry-After", date}}})
        .reply(200, kSignedIn);
    // Runs without a deadline, so a wait of about an hour is passed on to the recorder and not
    // refused as longer than the code lives.
    poll(Context(), {fake.url(), "client-1"}, 1);
    ASSERT_EQ(waits_.size(), 2u);
    EXPECT_LE(waits_[1], 3600);
    // Leaves ten minutes for a slow run between making the date and reading it, yet would still
    // catch a date read in the wrong time zone by an hour or more.
    EXPECT_GT(waits_[1], 3000);
  }
}

TEST_F(SignInTest, EndsPollingOnRefusals) {
  struct Case {
    std::string reply;
    std::string error;
  };
  // The replies come with status 400, yet the body decides: one without an error code is read as a
  // token reply and fails for what its token is. The escapes are JSON's, not C++'s, so the parsed
  // tokens really hold CR LF, NUL and DEL. A description of blanks alone is left out of the
  // message.
  std::vector<Case> cases = {
      {R"({"error":"access_denied"})", "access denied"},
      {R"({"error":"expired_token"})", "device code expired — run 'vornctl login' again"},
      {R"({"error":"invalid_grant","error_description":"no such code"})", "token error \"invalid_grant\": no such code"},
      {R"({"error":"invalid_grant"})", "token error \"invalid_grant\""},
      {R"({"error":"invalid_grant","error_description":" \t "})", "token error \"invalid_grant\""},
      {R"({"expires_in":60})", "token response has no access token"},
      {R"({"access_token":"at\r\nX-Evil: 1"})", kUnsendable},
      {R"({"access_token":"at\u0000"})", kUnsendable},
      {R"({"access_token":"at\u007f"})", kUnsendable},
      {withAccessTokenOf(kMaxSignInBytes), kUnkeepable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(400, c.reply);
    EXPECT_EQ(errorOf([&] { poll(Context(), {fake.url(), "client-1"}, 1); }), c.error);
  }
}

TEST_F(SignInTest, GivesUpWhenTheContextEnds) {
  // One reply that means "not yet" and one that means the server cannot answer: both keep the poll
  // going, so the end must come from the context.
  const std::pair<int, std::string> replies[] = {{400, R"({"error":"authorization_pending"})"},
                                                 {503, R"({"error":"temporarily_unavailable"})"}};
  for (const auto& [status, reply] : replies) {
    SCOPED_TRACE(reply);
    waits_.clear();
    maxWaits_ = 3;
    FakePlatform fake;
    fake.on("POST", kTokenPath).reply(status, reply);
    EXPECT_EQ(errorOf([&] { poll(Context(), {fake.url(), "client-1"}, 1); }), "authentication timed out or cancelled");
    // The fourth wait reports the end, so no fourth request may follow it. The single scripted
    // reply is served all three times.
    EXPECT_EQ(fake.requests().size(), 3u);
  }
}

TEST_F(SignInTest, SaysTheSignInEndedWhenItEndsDuringAPoll) {
  Context ctx = Context().withCancel();
  // A reply whose body never comes: only the end of the context ends the poll.
  testing::Stream& reply = fake_.on("POST", kTokenPath).stream(200, "application/json");
  // Cancels from a second thread once the request has reached the server, so the context is sure
  // to end during the poll and not during the wait before it.
  std::thread ender([&] {
    reply.waitUntilOpened();
    ctx.cancel();
  });
  std::string error = errorOf([&] { poll(ctx, server(), 1); });
  // Joined before the checks, as destroying a thread that can still be joined ends the program.
  ender.join();
  // The broken-off request must not be taken for an unreachable server, which would bring another
  // wait and poll; one wait and one request show that it was not.
  EXPECT_EQ(error, "authentication timed out or cancelled");
  EXPECT_THAT(waits_, ElementsAre(1));
  EXPECT_EQ(fake_.requests().size(), 1u);
}

TEST_F(SignInTest, WaitsForTheContextByDefault) {
  // Puts the real waitBetweenPolls back. The context ends after 50 ms, well within the first wait
  // of one second, so the poll ends before it makes a request.
  countedWaits_.reset();
  Context ctx = Context().withTimeout(milliseconds(50));
  EXPECT_EQ(errorOf([&] { poll(ctx, server(), 1); }), "authentication timed out or cancelled");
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
  // The scope of the stored sign-in is sent along, with spaces as "+", and the parameter is left
  // out when that scope is empty. A reply without a refresh token keeps the old one, and one
  // without a scope keeps the scope that was sent.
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

TEST_F(SignInTest, TellsARefusedRenewalFromAServerThatCannotAnswerOrAsksToSlowDown) {
  // Unanswered: no reply came; failed: the reply was an error of the
  // server's own.
  enum class Kind { refused, unanswered, failed, rateLimited };
  struct Case {
    std::string name;
    std::function<void(Route&)> script;
    std::string error;  // ending in ": ", the start of one
    Kind kind;
    // Empty when the reply gave no Retry-After, and for refusals, whose error type carries none.
    std::optional<seconds> retryAfter;
    milliseconds timeout = http::kRequestTimeout;
  };
  auto reply = [](testing::Reply r) { return [=](Route& route) { route.reply(r); }; };
  // The error type tells a caller whether the stored sign-in is still worth keeping. A refusal is
  // a plain Error, and so is a 200 whose token is empty, unusable or too large; a 429 is a
  // RateLimitedError, with or without a JSON body. Retry-After is capped at a year, both for
  // 99999999999999 seconds and for the date in 9999.
  std::vector<Case> cases = {
      {"refused", reply({400, R"({"error":"invalid_grant","error_description":"revoked"})"}),
       "refresh error \"invalid_grant\": revoked", Kind::refused, std::nullopt},
      {"refused without description", reply({400, R"({"error":"invalid_grant"})"}),
       "refresh error \"invalid_grant\"", Kind::refused, std::nullopt},
      {"no access token", reply({200, R"({"access_token":""})"}), "token response has no access token",
       Kind::refused, std::nullopt},
      {"access token no request could carry", reply({200, R"({"access_token":"a\nb","refresh_token":"r2"})"}),
       kUnsendable, Kind::refused, std::nullopt},
      {"sign-in larger than any kept", reply({200, withAccessTokenOf(kMaxSignInBytes)}), kUnkeepable, Kind::refused,
       std::nullopt},
      {"429 with Retry-After",
       reply({429, R"({"error":"rate_limited","error_description":"too many requests"})", "application/json",
              {{"Retry-After", "30"}}}),
       "refresh error \"rate_limited\": too many requests", Kind::rateLimited, seconds(30)},
      {"429 page", reply({429, "slow down", "text/plain"}), "token endpoint returned HTTP 429", Kind::rateLimited,
       std::nullopt},
      {"503 page with Retry-After", reply({503, "<html>", "text/html", {{"Retry-After", "120"}}}),
       "token endpoint returned HTTP 503", Kind::failed, seconds(120)},
      {"503 with Retry-After",
       reply({503, R"({"error":"temporarily_unavailable"})", "application/json", {{"Retry-After", "99999999999999"}}}),
       "refresh error \"temporarily_unavailable\"", Kind::failed, hours(24 * 365)},
      // Past what the clock holds in nanoseconds.
      {"503 with a Retry-After date past 2262",
       reply({503, R"({"error":"temporarily_unavailable"})", "application/json",
              {{"Retry-After", "Fri, 31 Dec 9999 23:59:59 GMT"}}}),
       "refresh error \"temporarily_unavailable\"", Kind::failed, hours(24 * 365)},
      // Without an answer within the time-out; the test's own deadline ends
      // the renewal when nothing else does.
      {"never answered",
       [](Route& route) {
         route.stream(200, "application/json");
         route.optional();  // under load the time-out may pass before the request is made
       },
       "token request: timed out after 200ms", Kind::unanswered, std::nullopt, milliseconds(200)},
  };
  for (const Unsteady& u : unsteadyReplies()) {
    // Adds the shared replies with no Retry-After and the default time-out, sorted by whether an
    // answer came at all.
    cases.push_back({u.name, u.script, u.error,
                     u.answer == ServerUnreachableError::Answer::none ? Kind::unanswered : Kind::failed, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    c.script(fake.on("POST", kTokenPath));
    try {
      refresh(Context().withTimeout(testing::waitLimit), {fake.url(), "client-1", c.timeout}, Token{"old", "r"});
      // Reached when refresh returns instead of throwing; without it such a case would pass
      // unnoticed.
      ADD_FAILURE() << "renewed";
    } catch (const Error& e) {
      if (c.error.ends_with(": ")) {
        EXPECT_THAT(e.message(), StartsWith(c.error));
      } else {
        EXPECT_EQ(e.message(), c.error);
      }
      // The two casts find out which kind of error was thrown. Both give null for a refusal, and
      // the checks below fail if a refusal comes as either type or a passing failure comes as
      // neither.
      auto unreachable = dynamic_cast<const ServerUnreachableError*>(&e);
      auto limited = dynamic_cast<const RateLimitedError*>(&e);
      EXPECT_EQ(unreachable != nullptr, c.kind == Kind::unanswered || c.kind == Kind::failed);
      if (unreachable != nullptr) {
        EXPECT_EQ(unreachable->answer() == ServerUnreachableError::Answer::none, c.kind == Kind::unanswered);
      }
      EXPECT_EQ(limited != nullptr, c.kind == Kind::rateLimited);
      std::optional<seconds> retryAfter = unreachable != nullptr ? unreachable->retryAfter()
                                          : limited != nullptr     ? limited->retryAfter()
                                                                   : std::nullopt;
      EXPECT_EQ(retryAfter, c.retryAfter);
    }
  }
}

TEST_F(SignInTest, CannotRenewWithoutSignInSettingsOrARefreshToken) {
  // An empty domain and an empty client ID are refused alike, before a request is made.
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("", "c"), Token{"old", "r"}); }),
              StartsWith("this vornctl was built without AuthDomain and ClientID, so it cannot renew your login"));
  EXPECT_THAT(errorOf([&] { refresh(Context(), SignInServer::forDomain("auth.example", ""), Token{"old", "r"}); }),
              HasSubstr("cannot renew your login"));
  // An empty refresh token would only be refused: nothing is sent.
  EXPECT_EQ(errorOf([&] { refresh(Context(), server(), Token{"old", ""}); }),
            "the sign-in cannot be renewed: it has no refresh token");
  // Covers the call with the empty refresh token, the one here that was given the address of
  // fake_.
  EXPECT_TRUE(fake_.requests().empty());
}

// Needs no server, since it checks just how the URLs are built: the domain comes without a scheme
// and https is put in front. The last check fixes the default time-out at 60 seconds.
TEST(SignInServerTest, UsesHttpsOnTheBuiltInDomain) {
  SignInServer server = SignInServer::forDomain("auth.vorn.example", "42");
  EXPECT_EQ(server.deviceAuthorizationURL(), "https://auth.vorn.example/oauth/v2/device_authorization");
  EXPECT_EQ(server.tokenURL(), "https://auth.vorn.example/oauth/v2/token");
  EXPECT_EQ(server.clientID, "42");
  EXPECT_EQ(server.timeout, seconds(60));
}

}  // namespace
}  // namespace vorn::auth
