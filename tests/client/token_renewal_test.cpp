// Renewal of an expired stored sign-in on the way to a request.

#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "auth/active_workspace.h"
#include "base/files.h"
#include "client/client.h"
#include "support/closed_port.h"
#include "support/error_of.h"
#include "support/fake_platform.h"
#include "support/full_disk.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::client {
namespace {

using vorn::testing::errorOf;

using namespace std::chrono;
using ::testing::EndsWith;
using ::testing::StartsWith;
using testing::FakePlatform;
using testing::FullDisk;
using testing::Route;

constexpr const char* kTokenPath = "/oauth/v2/token";
constexpr const char* kRenewed = R"({"access_token":"new","refresh_token":"r2","expires_in":3600,"token_type":"Bearer"})";

class TokenRenewalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace::configDir = [this] { return home_.file("config/vornctl"); };
    auth::setActiveWorkspace("acme");
  }
  void TearDown() override { auth::setActiveWorkspace(""); }

  static void store(const auth::Token& token) { auth::HeldSignIn(Context(), "acme").save(token); }
  // A client on the stored sign-in, as the pre-run makes it.
  Client clientWith(auth::Token token) {
    store(token);
    return Client(fake_.url(), auth::SignInServer{fake_.url(), "client-1"}, std::move(token));
  }
  std::string tokenPath() const { return home_.file("config/vornctl/tokens/acme.json"); }
  static auth::Token expired() { return {"old", "r1", system_clock::now() - seconds(5), "Bearer"}; }
  // The sign-in server answers the first renewal with `reply` while the
  // stored sign-in is taken away (a folder in its place, so that neither a
  // rename nor a removal can land), and the next with a sign-in "newer".
  void answerWhileTheStoredSignInIsTakenAway(FakePlatform& fake, const std::string& reply) const {
    fake.on("POST", kTokenPath)
        .respond([this, reply](const testing::RecordedRequest&) {
          std::filesystem::remove(tokenPath());
          std::filesystem::create_directory(tokenPath());
          return testing::Reply{200, reply};
        })
        .reply(200, R"({"access_token":"newer","refresh_token":"r3","expires_in":3600})");
  }
  // The stored sign-in back as it was, with the refresh token the renewal
  // spent.
  void putTheStoredSignInBack() const {
    std::filesystem::remove(tokenPath());
    store(expired());
  }

  testing::TempDir home_;
  FakePlatform fake_;
};

TEST_F(TokenRenewalTest, RenewsAndSavesBeforeTheFirstRequestOnly) {
  fake_.on("POST", kTokenPath).reply(200, kRenewed);
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");
  Client client = clientWith(expired());

  client.listProjects(Context());
  client.listProjects(Context());

  EXPECT_EQ(fake_.requests("POST", kTokenPath).size(), 1u);
  for (const auto& request : fake_.requests("GET", "/api/v1/projects")) {
    EXPECT_EQ(request.header("Authorization"), "Bearer new");
  }
  EXPECT_EQ(fake_.lastRequest("POST", kTokenPath).body, "client_id=client-1&grant_type=refresh_token&refresh_token=r1");
  auth::Token saved = auth::load();
  EXPECT_EQ(saved.accessToken, "new");
  EXPECT_EQ(saved.refreshToken, "r2");
  EXPECT_EQ(client.token(), saved);
  EXPECT_EQ(testing::fileMode(home_.file("config/vornctl/tokens/acme.json")), 0600);
}

TEST_F(TokenRenewalTest, RenewsOnceUnderConcurrentRequests) {
  // A slow sign-in server widens the window in which requests pile up.
  fake_.on("POST", kTokenPath).respond([](const testing::RecordedRequest&) {
    std::this_thread::sleep_for(milliseconds(200));
    return testing::Reply{200, kRenewed};
  });
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");
  Client client = clientWith(expired());

  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      try {
        client.listProjects(Context());
      } catch (const Error&) {
        ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fake_.requests("POST", kTokenPath).size(), 1u);
  auto requests = fake_.requests("GET", "/api/v1/projects");
  EXPECT_EQ(requests.size(), 6u);
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer new");
}

TEST_F(TokenRenewalTest, ReadsTheStoredSignInAgainBeforeRenewing) {
  // What another process saved while this one waited for the file's lock.
  struct Case {
    std::string name;
    std::optional<auth::Token> stored;  // none: removed, with its workspace
    int refreshes;
    std::string sent;  // the refresh token spent, when one is
    std::string used;  // empty: the request fails with the error
    std::string error;
  } cases[] = {
      {"renewed by another", auth::Token{"theirs", "r2", system_clock::now() + hours(1), "Bearer"}, 0, "", "theirs",
       ""},
      {"expired, with a newer refresh token", auth::Token{"stale", "r9", system_clock::now() - seconds(5), "Bearer"},
       1, "r9", "new", ""},
      {"removed", std::nullopt, 0, "", "", "not authenticated — run 'vornctl login' first"},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    if (c.refreshes > 0) fake.on("POST", kTokenPath).reply(200, kRenewed);
    if (!c.used.empty()) fake.on("GET", "/api/v1/projects").reply(200, "[]");
    Client client(fake.url(), auth::SignInServer{fake.url(), "client-1"}, expired());
    std::filesystem::remove(tokenPath());
    if (c.stored) store(*c.stored);

    EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), c.error) << c.name;

    auto refreshes = fake.requests("POST", kTokenPath);
    ASSERT_EQ(refreshes.size(), static_cast<size_t>(c.refreshes)) << c.name;
    if (c.refreshes > 0) {
      EXPECT_THAT(refreshes[0].body, EndsWith("refresh_token=" + c.sent)) << c.name;
    }
    if (c.used.empty()) {
      EXPECT_FALSE(files::hasEntry(tokenPath())) << c.name << ": a removed sign-in stays removed";
      continue;
    }
    EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer " + c.used) << c.name;
    EXPECT_EQ(auth::load().accessToken, c.used) << c.name;
  }
}

TEST_F(TokenRenewalTest, SendsNothingWhenTheRenewedSignInCannotBeSaved) {
  // Not even the refresh: a refresh token the platform takes only once must
  // not be spent on a renewal that cannot be kept.
  const std::string full =
      "renew sign-in: no room for a renewed sign-in (write <file>: no space left on device) — the sign-in is kept as "
      "it was and not renewed; a renewal needs 128 KiB free in <folder>: free some room there and try again";
  struct Case {
    std::string name;
    std::function<void(const testing::TempDir& home)> spoil;
    std::string error;  // <file> is the stored sign-in's path, <folder> its folder
    size_t room = FullDisk::kUnlimited;
    bool inodesLeft = true;
  } cases[] = {
      {"no folder can be made",
       [](const testing::TempDir& home) { home.write("config", "a file where the folder should be"); },
       "renew sign-in: create token directory: mkdir "},
      {"no file can be made beside it",
       [](const testing::TempDir& home) {
         store(expired());
         std::filesystem::create_directories(home.file("config/vornctl/tokens/acme.json.tmp/inside"));
       },
       "renew sign-in: write "},
      {"full disk", [](const testing::TempDir&) { store(expired()); }, full, 0},
      {"room for less than a renewed sign-in", [](const testing::TempDir&) { store(expired()); }, full, 1000},
      {"no inode left for the file", [](const testing::TempDir&) { store(expired()); }, full, FullDisk::kUnlimited,
       false},
  };
  for (const auto& c : cases) {
    testing::TempDir home;
    workspace::configDir = [&] { return home.file("config/vornctl"); };
    const std::string path = home.file("config/vornctl/tokens/acme.json");
    FakePlatform fake;
    c.spoil(home);
    auto stored = [&] { return files::hasEntry(path) ? files::readIfExists(path, 1 << 20) : std::nullopt; };
    std::optional<std::string> before = stored();
    bool leftover = files::hasEntry(path + ".tmp");
    std::string error;
    {
      FullDisk disk(c.room);
      disk.setInodesLeft(c.inodesLeft);
      Client client(fake.url(), auth::SignInServer{fake.url(), "client-1"}, expired());
      error = errorOf([&] { client.listProjects(Context()); });
      EXPECT_EQ(client.token().accessToken, "old") << c.name;
    }

    std::string want = c.error;
    if (auto at = want.find("<file>"); at != std::string::npos) want.replace(at, 6, path);
    if (auto at = want.find("<folder>"); at != std::string::npos) {
      want.replace(at, 8, home.file("config/vornctl/tokens"));
    }
    EXPECT_THAT(error, StartsWith(want)) << c.name;
    EXPECT_TRUE(fake.requests().empty()) << c.name;
    EXPECT_EQ(stored(), before) << c.name << ": the stored sign-in is untouched";
    EXPECT_EQ(files::hasEntry(path + ".tmp"), leftover) << c.name << ": nothing left of the reservation";
  }
}

// A renewed sign-in as large as any kept, on a disk that fills while the
// refresh is under way.
TEST_F(TokenRenewalTest, TheRoomReservedBeforeTheRefreshTakesTheRenewedSignIn) {
  using Blocks = FullDisk::Blocks;
  struct Case {
    std::string name;
    Blocks blocks;
    files::Preallocation preallocation;
  } cases[] = {
      {"room set aside", Blocks::overwrittenInPlace, files::Preallocation::setAside},
      {"room set aside where blocks are copied on write", Blocks::copiedOnWrite, files::Preallocation::setAside},
      {"room written where none can be set aside", Blocks::overwrittenInPlace, files::Preallocation::unsupported},
  };
  // Room for the rest of the file: the expiry, the keys, the layout.
  const std::string largest(auth::kMaxSignInBytes - 200, 'a');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    FullDisk disk(FullDisk::kUnlimited, c.blocks, c.preallocation);
    fake.on("POST", kTokenPath).respond([&](const testing::RecordedRequest&) {
      // Whatever fills the disk meanwhile.
      disk.setRoom(0);
      return testing::Reply{200, R"({"access_token":")" + largest + R"(","refresh_token":"r2","expires_in":3600})"};
    });
    store(expired());
    // No server takes a header that long: the request goes nowhere, after
    // the renewal.
    std::string platform = "http://127.0.0.1:" + std::to_string(testing::closedPortWith("9"));
    Client client(platform, auth::SignInServer{fake.url(), "client-1"}, expired());

    ::testing::internal::CaptureStderr();
    EXPECT_THAT(errorOf([&] { client.listProjects(Context()); }), StartsWith("request GET /api/v1/projects: "));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no warning of a sign-in it could not save";
    EXPECT_EQ(auth::load(), client.token());
    EXPECT_EQ(auth::load().accessToken, largest);
    EXPECT_EQ(auth::load().refreshToken, "r2");
    EXPECT_FALSE(files::hasEntry(tokenPath() + ".tmp"));
  }
}

// A renewal the server granted whose save failed leaves the stored sign-in
// with the refresh token it spent. The process goes on with its own sign-in,
// stores it once the folder takes it and renews with it, never with the
// spent one; a sign-in another process stored meanwhile wins.
TEST_F(TokenRenewalTest, GoesOnWithTheRenewedSignInWhenItsSaveFailsAndNeverSendsTheSpentOne) {
  const auto later = system_clock::now() + hours(1);
  struct Case {
    std::string name;
    int lifetime;  // of the renewed sign-in, in seconds: from 30 down it is due at once
    std::optional<auth::Token> storedMeanwhile;  // by another process, before the second request
    std::string sent;    // by the second request's renewal; empty: it renews nothing
    std::string used;    // by the second request
    std::string stored;  // the access token stored in the end
  } cases[] = {
      {"the folder takes writes again", 3600, std::nullopt, "", "new", "new"},
      {"another process logged in", 3600, auth::Token{"theirs", "r9", later, "Bearer"}, "", "new", "theirs"},
      {"the renewed sign-in is due", 10, std::nullopt, "r2", "newer", "newer"},
      {"due, and another process logged in", 10, auth::Token{"theirs", "r9", later, "Bearer"}, "", "theirs",
       "theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    answerWhileTheStoredSignInIsTakenAway(
        fake, R"({"access_token":"new","refresh_token":"r2","expires_in":)" + std::to_string(c.lifetime) + "}");
    fake.on("GET", "/api/v1/projects").reply(200, "[]");
    store(expired());
    Client client(fake.url(), auth::SignInServer{fake.url(), "client-1"}, expired());

    ::testing::internal::CaptureStderr();
    client.listProjects(Context());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: could not save the renewed sign-in (write " + tokenPath() +
                  ": is a directory); this command goes on with it, but renew the sign-in with 'vornctl login' "
                  "before the next one\n");
    EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer new");
    putTheStoredSignInBack();
    if (c.storedMeanwhile) store(*c.storedMeanwhile);
    client.listProjects(Context());

    auto refreshes = fake.requests("POST", kTokenPath);
    ASSERT_EQ(refreshes.size(), c.sent.empty() ? 1u : 2u);
    if (!c.sent.empty()) {
      EXPECT_THAT(refreshes[1].body, EndsWith("refresh_token=" + c.sent));
    }
    EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer " + c.used);
    EXPECT_EQ(auth::load().accessToken, c.stored);
    if (c.stored == c.used) {
      EXPECT_EQ(auth::load(), client.token());
    }
    EXPECT_FALSE(files::exists(tokenPath() + ".tmp"));
  }
}

TEST_F(TokenRenewalTest, RenewsWithTheScopeTheStoredSignInWasGranted) {
  // As a process before this one stored it.
  store({"old", "r1", system_clock::now() - seconds(5), "Bearer", "openid profile"});
  fake_.on("POST", kTokenPath)
      .reply(200, R"({"access_token":"new","refresh_token":"r2","expires_in":3600,"scope":"openid"})");
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");

  clientWith(auth::load()).listProjects(Context());

  EXPECT_EQ(fake_.lastRequest("POST", kTokenPath).body,
            "client_id=client-1&grant_type=refresh_token&refresh_token=r1&scope=openid+profile");
  EXPECT_EQ(auth::load().scope, "openid");
}

TEST_F(TokenRenewalTest, KeepsTheStoredSignInAndAdvisesByWhyRenewalFailed) {
  const std::string unreachable = " — the sign-in server could not be reached; try again";
  const std::string failed = " — the sign-in server answered with an error; try again";
  const std::string slowDown = " — the sign-in server asked to slow down; try again";
  const std::string login = " — run 'vornctl login' again";
  struct Case {
    std::optional<testing::Reply> reply;  // none: nothing listens
    std::string error;
  };
  std::vector<Case> cases = {
      {testing::Reply{400, R"({"error":"invalid_grant","error_description":"revoked"})"},
       "token refresh failed (refresh error \"invalid_grant\": revoked)" + login},
      {testing::Reply{400, R"({"error":"invalid_grant"})"},
       "token refresh failed (refresh error \"invalid_grant\")" + login},
      {testing::Reply{200, R"({"access_token":"new\r\nX-Evil: 1"})"},
       "token refresh failed (the sign-in server sent an access token that cannot be used: it holds a line break or "
       "another control character)" + login},
      {testing::Reply{200, R"({"access_token":")" + std::string(auth::kMaxSignInBytes, 'a') + R"("})"},
       "token refresh failed (the sign-in server sent a sign-in that cannot be kept: it is larger than 128.0 KiB, the "
       "most vornctl stores)" + login},
      {testing::Reply{503, R"({"error":"temporarily_unavailable","error_description":"maintenance"})"},
       "token refresh failed (refresh error \"temporarily_unavailable\": maintenance)" + failed},
      {testing::Reply{502, "<html>Bad Gateway</html>", "text/html", {{"Retry-After", "120"}}},
       "token refresh failed (token endpoint returned HTTP 502)" + failed + " in 2m0s"},
      {testing::Reply{200, "<html>Signed out</html>", "text/html"},
       "token refresh failed (decode token response: parse error at line 1, column 1: syntax error while parsing "
       "value - invalid literal; last read: '<')" + failed},
      {testing::Reply{429, R"({"error":"rate_limited","error_description":"too many requests"})", "application/json",
                      {{"Retry-After", "30"}}},
       "token refresh failed (refresh error \"rate_limited\": too many requests)" + slowDown + " in 30s"},
      {testing::Reply{429, "Too Many Requests", "text/plain"},
       "token refresh failed (token endpoint returned HTTP 429)" + slowDown},
      {std::nullopt, "token refresh failed (token request: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FakePlatform fake;
    std::string signIn = "http://127.0.0.1:" + std::to_string(testing::closedPortWith("9"));
    if (c.reply) {
      fake.on("POST", kTokenPath).reply(*c.reply);
      signIn = fake.url();
    }
    store(expired());
    Client client(fake.url(), auth::SignInServer{signIn, "client-1"}, expired());

    std::string error = errorOf([&] { client.listProjects(Context()); });
    if (c.reply) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_THAT(error, StartsWith(c.error));
      EXPECT_THAT(error, EndsWith(unreachable));
    }
    EXPECT_EQ(auth::load().refreshToken, "r1");
    EXPECT_EQ(auth::load().accessToken, "old");
    EXPECT_EQ(client.token().accessToken, "old");
  }

  Client unconfigured(fake_.url(), "", "", expired());
  EXPECT_THAT(errorOf([&] { unconfigured.listProjects(Context()); }),
              StartsWith("token refresh failed (this vornctl was built without AuthDomain and ClientID"));
}

// A renewal the server granted, sending a new refresh token, whose sign-in
// the program refuses: the refresh token it renewed is spent, and sent again
// the server would take it for stolen and revoke the grant.
TEST_F(TokenRenewalTest, NeverSendsTheRefreshTokenThatARefusedRenewalSpent) {
  // What the stored sign-in is after the refusal.
  enum class Left { newRefreshToken, nothing, storedSignIn };
  const std::string huge(auth::kMaxSignInBytes, 'a');
  const std::string unsendable =
      "the sign-in server sent an access token that cannot be used: it holds a line break or another control "
      "character";
  const std::string unkeepable =
      "the sign-in server sent a sign-in that cannot be kept: it is larger than 128.0 KiB, the most vornctl stores";
  struct Case {
    std::string name;
    std::string reply;  // of the refused renewal
    std::string refusal;
    Left left;
  } cases[] = {
      {"an access token with a control byte", R"({"access_token":"new\u0001","refresh_token":"r2"})", unsendable,
       Left::newRefreshToken},
      {"a sign-in past the bound", R"({"access_token":")" + huge + R"(","refresh_token":"r2"})", unkeepable,
       Left::newRefreshToken},
      {"no access token", R"({"refresh_token":"r2","expires_in":3600})", "token response has no access token",
       Left::newRefreshToken},
      {"a refresh token with a control byte too", R"({"access_token":"new\u0001","refresh_token":"r2\n"})",
       unsendable, Left::nothing},
      {"a refresh token past the bound", R"({"access_token":"new","refresh_token":")" + huge + R"("})", unkeepable,
       Left::nothing},
      // Not rotated: the refresh token renewed is not spent.
      {"the same refresh token again", R"({"access_token":"new\u0001","refresh_token":"r1"})", unsendable,
       Left::storedSignIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    Route& renewals = fake.on("POST", kTokenPath).reply(200, c.reply);
    store(expired());
    Client client(fake.url(), auth::SignInServer{fake.url(), "client-1"}, expired());
    ::testing::internal::CaptureStderr();
    std::string error = errorOf([&] { client.listProjects(Context()); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(error, "token refresh failed (" + c.refusal + ") — " +
                         (c.left == Left::newRefreshToken
                              ? "the sign-in was kept and will be renewed at the next command"
                              : "run 'vornctl login' again"));
    EXPECT_FALSE(files::hasEntry(tokenPath() + ".tmp"));

    if (c.left == Left::storedSignIn) {
      EXPECT_EQ(auth::load().refreshToken, "r1");
      EXPECT_EQ(auth::load().accessToken, "old");
    } else if (c.left == Left::newRefreshToken) {
      // Kept with an access token that is never sent: the next command
      // renews with the new refresh token.
      auth::Token kept = auth::load();
      EXPECT_EQ(kept, (auth::Token{"old", "r2", {}, "Bearer"}));
      renewals.reply(200, kRenewed);
      fake.on("GET", "/api/v1/projects").reply(200, "[]");
      Client next(fake.url(), auth::SignInServer{fake.url(), "client-1"}, kept);
      next.listProjects(Context());
      EXPECT_EQ(fake.lastRequest("POST", kTokenPath).body,
                "client_id=client-1&grant_type=refresh_token&refresh_token=r2");
      EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer new");
    } else {
      // Nothing is left to renew with: the user is asked to log in, and the
      // server is not asked again, by this process or the next.
      const std::string notSignedIn = "not authenticated — run 'vornctl login' first";
      EXPECT_EQ(errorOf([] { auth::load(); }), notSignedIn);
      EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), notSignedIn);
      EXPECT_EQ(fake.requests("POST", kTokenPath).size(), 1u);
    }
  }
}

// Where the spent sign-in cannot be replaced, the user is told to log in
// before the next command would send it. This process renews with the
// refresh token the server sent in its place, or, when that could not be
// kept, asks nothing and says to log in.
TEST_F(TokenRenewalTest, WarnsWhenTheSpentSignInCannotBeReplacedAndNeverSendsIt) {
  const std::string unsendable =
      "token refresh failed (the sign-in server sent an access token that cannot be used: it holds a line break or "
      "another control character) — run 'vornctl login' again";
  struct Case {
    std::string name;
    std::string reply;  // of the refused renewal
    std::string failed;  // the step that could not replace the stored sign-in
    std::string sent;   // by the next request's renewal; empty: nothing is sent
    std::string error;  // of the next request; empty: it succeeds
  } cases[] = {
      {"a new refresh token kept", R"({"access_token":"new\u0001","refresh_token":"r2"})", "write", "r2", ""},
      {"no new refresh token that could be kept", R"({"access_token":"new\u0001","refresh_token":"r2\n"})",
       "remove", "",
       "token refresh failed (the sign-in cannot be renewed: it has no refresh token) — run 'vornctl login' again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    answerWhileTheStoredSignInIsTakenAway(fake, c.reply);
    if (c.error.empty()) fake.on("GET", "/api/v1/projects").reply(200, "[]");
    store(expired());
    Client client(fake.url(), auth::SignInServer{fake.url(), "client-1"}, expired());

    ::testing::internal::CaptureStderr();
    std::string error = errorOf([&] { client.listProjects(Context()); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: could not replace the stored sign-in, whose refresh token is now spent (" + c.failed + " " +
                  tokenPath() + ": is a directory); run 'vornctl login' before the next command\n");
    EXPECT_EQ(error, unsendable);
    putTheStoredSignInBack();

    EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), c.error);
    auto refreshes = fake.requests("POST", kTokenPath);
    ASSERT_EQ(refreshes.size(), c.sent.empty() ? 1u : 2u);
    if (c.sent.empty()) {
      EXPECT_EQ(auth::load().refreshToken, "r1") << "left for a login";
      continue;
    }
    EXPECT_THAT(refreshes[1].body, EndsWith("refresh_token=" + c.sent));
    EXPECT_EQ(fake.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer newer");
    EXPECT_EQ(auth::load(), client.token());
  }
}

// A stop while the sign-in is renewed is no failed renewal: it passes as the
// stop, without advice to sign in again, and the stored sign-in stays.
TEST_F(TokenRenewalTest, AStopDuringTheRenewalPassesAsTheStop) {
  Context ctx = Context().withCancel();
  fake_.on("POST", kTokenPath).respond([&](const testing::RecordedRequest&) {
    ctx.cancel();
    return testing::Reply{503, R"({"error":"temporarily_unavailable"})"};
  });
  Client client = clientWith(expired());
  try {
    client.listProjects(ctx);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.message(), Not(::testing::HasSubstr("token refresh failed")));
    EXPECT_THAT(e.message(), EndsWith("context canceled"));
    EXPECT_NE(findError<ContextError>(e), nullptr);
  }
  EXPECT_EQ(auth::load().refreshToken, "r1");
  EXPECT_TRUE(fake_.requests("GET", "/api/v1/projects").empty());
}

TEST_F(TokenRenewalTest, LeavesAValidTokenAlone) {
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");
  // Given by flag, say: nothing is stored, and nothing is read or written.
  Client client(fake_.url(), auth::SignInServer{fake_.url(), "client-1"},
                {"valid", "r1", system_clock::now() + seconds(60), "Bearer"});
  client.listProjects(Context());
  EXPECT_EQ(fake_.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer valid");
  EXPECT_FALSE(files::exists(home_.file("config/vornctl/tokens")));
}

}  // namespace
}  // namespace vorn::client
