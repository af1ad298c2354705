#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/token.h"
#include "base/error.h"
#include "base/files.h"
#include "client/client.h"
#include "cmd/shared/build_settings.h"
#include "support/cli_runner.h"
#include "support/connect_proxy.h"
#include "support/error_of.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/oidc_provider.h"
#include "support/scoped_env.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

// Signing in against a standard OAuth 2.0 server: the program's built-in
// sign-in host is the local oidc-provider, reached through a CONNECT proxy
// and trusted through SSL_CERT_FILE; the platform's API is the fake.
namespace vorn::cmd {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::CliResult;
using testing::OidcProvider;
using testing::ScopedOverride;
using testing::errorOf;

constexpr const char* kTokenFile = ".config/vornctl/token.json";

// The text between the first `before` in `text` and the next `after`.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
  size_t start = text.find(before);
  if (start == std::string::npos) return "";
  start += before.size();
  return text.substr(start, text.find(after, start) - start);
}

// The sign-in folder of this process stops taking writes once a renewal has
// reserved its room, as one made immutable while the refresh is out does:
// writing the renewed sign-in is refused, and the stored one stays as it
// was.
class WritesRefused {
  ScopedOverride<decltype(files::putBytes)> put_{
      files::putBytes, [](int, std::string_view) { throw Error(files::systemError(EPERM)); }};
  // Room is set aside as on any local disk: only the write fails.
  ScopedOverride<decltype(files::preallocate)> setAside_{
      files::preallocate, [](int, size_t) { return files::Preallocation::setAside; }};
};

// Whether each refresh token the server took was taken once.
bool noneSpentTwice(const std::vector<testing::SignInEvent>& spent) {
  std::set<std::string> distinct;
  for (const auto& event : spent) distinct.insert(event.token);
  return distinct.size() == spent.size();
}

// Of refresh grants only: a slow person leaves the login's own polls
// answered with authorization_pending.
std::vector<testing::SignInEvent> ofRenewals(std::vector<testing::SignInEvent> events) {
  std::erase_if(events, [](const testing::SignInEvent& e) { return e.grantType != "refresh_token"; });
  return events;
}

class ProviderSignIn : public ::testing::Test {
 protected:
  ProviderSignIn() {
    cli_.env("HTTPS_PROXY", proxy_.url())
        .env("SSL_CERT_FILE", provider_.caFile())
        .env("VORN_API_URL", platform_.url())
        // No browser opener: the person reads the code off the screen.
        .env("PATH", noPrograms_.path());
    platform_.on("GET", "/api/v1/projects").reply(200, "[]");
  }

  // `vornctl login` while a person signs in on the server's pages with the
  // address and code it shows.
  void logIn() {
    auto login = cli_.start({"login"});
    ASSERT_TRUE(login->waitForOutput("Waiting for authentication...\n", testing::waitLimit)) << login->err();
    std::string shown = login->out();
    std::string uri = between(shown, "browser:\n\n  ", "\n");
    std::string code = between(shown, "Enter code: ", "\n");
    provider_.signInDevice(uri, code);
    ASSERT_EQ(login->wait(), 0) << login->err();
    EXPECT_EQ(login->out(), "\nOpen the following URL in your browser:\n\n  https://" + std::string(build::AuthDomain) +
                                "/device\n\nEnter code: " + code +
                                "\n\nWaiting for authentication...\nSuccessfully logged in.\n");
  }

  nlohmann::json storedSignIn() const { return nlohmann::json::parse(cli_.home().read(kTokenFile)); }
  // Stores the sign-in with its expiry moved into the past, as time passing
  // would.
  void storeExpired(nlohmann::json signIn) const {
    signIn["expiry"] = "2001-01-01T00:00:00Z";
    cli_.home().write(kTokenFile, signIn.dump(2) + "\n", 0600);
  }
  CliResult listProjects() const { return cli_.run({"projects", "list"}); }
  std::string lastBearer() const { return platform_.lastRequest("GET", "/api/v1/projects").header("Authorization"); }

  OidcProvider provider_{OIDC_PROVIDER_DIR, std::string(build::AuthDomain), std::string(build::ClientID)};
  testing::ConnectProxy proxy_{provider_.port()};
  testing::FakePlatform platform_;
  testing::CliRunner cli_;
  testing::TempDir noPrograms_;
};

TEST_F(ProviderSignIn, PersonSignsInOnTheServersPagesWhileLoginPolls) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  auto stored = storedSignIn();
  auto accessTokens = provider_.events("access_token.saved");
  auto refreshTokens = provider_.events("refresh_token.saved");
  ASSERT_EQ(accessTokens.size(), 1u);
  ASSERT_EQ(refreshTokens.size(), 1u);
  EXPECT_EQ(stored["access_token"], accessTokens[0].token);
  EXPECT_EQ(stored["refresh_token"], refreshTokens[0].token);
  EXPECT_EQ(stored["token_type"], "Bearer");
  for (const auto& request : proxy_.requests()) {
    EXPECT_EQ(request.target, std::string(build::AuthDomain) + ":443");
  }

  auto listed = listProjects();
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(lastBearer(), "Bearer " + accessTokens[0].token);
  EXPECT_TRUE(provider_.events("refresh_token.consumed").empty()) << "a fresh sign-in is used as it is";
}

TEST_F(ProviderSignIn, ExpiredSignInIsRenewedAndItsRefreshTokenSpent) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  auto before = storedSignIn();
  storeExpired(before);

  auto listed = listProjects();
  ASSERT_EQ(listed.status, 0) << listed.err;
  auto after = storedSignIn();
  auto spent = provider_.events("refresh_token.consumed");
  ASSERT_EQ(spent.size(), 1u);
  EXPECT_EQ(spent[0].token, before["refresh_token"]);
  EXPECT_EQ(after["refresh_token"], provider_.events("refresh_token.saved").back().token);
  EXPECT_NE(after["refresh_token"], before["refresh_token"]);
  EXPECT_EQ(after["access_token"], provider_.events("access_token.saved").back().token);
  EXPECT_EQ(lastBearer(), "Bearer " + after["access_token"].get<std::string>());
}

TEST_F(ProviderSignIn, CommandsStartedAtOnceSpendOneRefreshToken) {
  constexpr int kCommands = 10;
  ASSERT_NO_FATAL_FAILURE(logIn());
  storeExpired(storedSignIn());

  auto results = cli_.runTogether(std::vector<std::vector<std::string>>(kCommands, {"projects", "list"}));
  for (const auto& result : results) EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(provider_.events("refresh_token.consumed").size(), 1u);
  EXPECT_TRUE(ofRenewals(provider_.events("grant.error")).empty());
  EXPECT_TRUE(provider_.events("grant.revoked").empty());
  std::string renewed = "Bearer " + storedSignIn()["access_token"].get<std::string>();
  auto listed = platform_.requests("GET", "/api/v1/projects");
  EXPECT_EQ(listed.size(), static_cast<size_t>(kCommands));
  for (const auto& request : listed) EXPECT_EQ(request.header("Authorization"), renewed);
}

// The server grants a renewal, spending the refresh token, and the program
// refuses the sign-in it sent: the next commands renew with the refresh
// token the server issued, never with the spent one, and the grant lives.
TEST_F(ProviderSignIn, ARefusedRenewalNeverCostsTheGrant) {
  struct Case {
    std::string name;
    std::string accessToken;
    std::string refusal;
  } cases[] = {
      {"past the bound", std::string(131'072, 'a'),
       "the sign-in server sent a sign-in that cannot be kept: it is larger than 128.0 KiB, the most vornctl stores"},
      {"a control byte", "a\nb",
       "the sign-in server sent an access token that cannot be used: it holds a line break or another control "
       "character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(logIn());
    storeExpired(storedSignIn());
    const auto loggedIn = storedSignIn();
    provider_.answerRenewalsWith(c.accessToken);

    for (int refused = 0; refused < 2; ++refused) {
      auto listed = listProjects();
      EXPECT_EQ(listed.status, 1);
      EXPECT_EQ(listed.err, "Error: list projects: token refresh failed (" + c.refusal +
                                ") — the sign-in was kept and will be renewed at the next command\n");
      auto kept = storedSignIn();
      EXPECT_EQ(kept["refresh_token"], provider_.events("refresh_token.saved").back().token);
      EXPECT_EQ(kept["access_token"], loggedIn["access_token"]) << "an access token that is never sent";
    }
    provider_.answerRenewalsWith(std::nullopt);
    auto listed = listProjects();
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(lastBearer(), "Bearer " + storedSignIn()["access_token"].get<std::string>());

    EXPECT_TRUE(noneSpentTwice(provider_.events("refresh_token.consumed"))) << "a spent refresh token sent again";
    EXPECT_TRUE(provider_.events("grant.revoked").empty());
  }
  EXPECT_TRUE(ofRenewals(provider_.events("grant.error")).empty());
}

// A long-running process (the tool server, say) renews while its sign-in
// folder takes no writes: a renewal the program refuses, then one it takes.
// Then the folder takes writes again. The process never sends a refresh
// token it has spent, the grant lives, and the file ends with the newest
// sign-in.
TEST_F(ProviderSignIn, ALongRunningClientNeverSendsARefreshTokenItSpent) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  storeExpired(storedSignIn());
  const auto loggedIn = storedSignIn();
  testing::ScopedEnv env;
  env.set("HTTPS_PROXY", proxy_.url()).set("SSL_CERT_FILE", provider_.caFile());
  ScopedOverride<decltype(workspace::configDir)> config(workspace::configDir, [this] { return cli_.configDir(); });
  client::Client client(platform_.url(), build::AuthDomain, build::ClientID, auth::load());

  ::testing::internal::CaptureStderr();
  {
    WritesRefused unwritable;
    provider_.answerRenewalsWith("a\nb");
    EXPECT_THAT(errorOf([&] { client.listProjects(Context()); }),
                StartsWith("token refresh failed (the sign-in server sent an access token that cannot be used"));
    provider_.answerRenewalsWith(std::nullopt);
    EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), "");
    EXPECT_EQ(storedSignIn(), loggedIn) << "nothing could be written";
  }
  std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(warnings, HasSubstr("Warning: could not replace the stored sign-in, whose refresh token is now spent"));
  EXPECT_THAT(warnings, HasSubstr("Warning: could not save the renewed sign-in"));
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(errorOf([&] { client.listProjects(Context()); }), "");
  }

  EXPECT_EQ(ofRenewals(provider_.events("grant.success")).size(), 2u) << "renewed only while it had to";
  EXPECT_TRUE(noneSpentTwice(provider_.events("refresh_token.consumed"))) << "a spent refresh token sent again";
  EXPECT_TRUE(provider_.events("grant.revoked").empty());
  EXPECT_TRUE(ofRenewals(provider_.events("grant.error")).empty());
  auto stored = storedSignIn();
  EXPECT_EQ(stored["refresh_token"], provider_.events("refresh_token.saved").back().token);
  EXPECT_EQ(stored["access_token"], client.token().accessToken);
  EXPECT_EQ(lastBearer(), "Bearer " + client.token().accessToken);
}

TEST_F(ProviderSignIn, RevokedGrantAsksForANewLogin) {
  ASSERT_NO_FATAL_FAILURE(logIn());
  auto old = storedSignIn();
  storeExpired(old);
  ASSERT_EQ(listProjects().status, 0);
  auto current = storedSignIn();

  // An old copy of the sign-in (restored from a backup, say) brings its spent
  // refresh token back: the server takes it for stolen and revokes the grant.
  storeExpired(old);
  auto reused = listProjects();
  EXPECT_EQ(reused.status, 1);
  EXPECT_THAT(reused.err, HasSubstr("refresh error \"invalid_grant\""));
  EXPECT_THAT(reused.err, HasSubstr("run 'vornctl login' again"));
  EXPECT_EQ(provider_.events("grant.revoked").size(), 1u);

  // With the grant gone, the sign-in renewed last is refused too.
  storeExpired(current);
  auto refused = listProjects();
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("refresh error \"invalid_grant\""));
  EXPECT_THAT(refused.err, HasSubstr("run 'vornctl login' again"));
}

}  // namespace
}  // namespace vorn::cmd
