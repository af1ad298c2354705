/*
 * Checks what happens before a command does its own work: which token, org, approval and server it
 * uses, and how stored sign-ins are read, renewed and saved. Most tests write files into the
 * runner's home or set its environment, run a command, and then read the headers the fake platform
 * recorded. The files carry state from one run to the next within a test, so the order of runs
 * matters there. The later tests disturb that storage with parallel runs, a killed process and
 * files of the wrong kind, and check that the outcome is one renewal, a clean folder or an error
 * naming the path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cmd/shared/build_settings.h"
#include "support/built_in_sign_in.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;

// "Beta" is deliberately ambiguous: it is the identity-provider id of the second org and the name
// of the third. The order of the entries matters to the look-up test.
constexpr const char* kOrgs = R"({"orgs": [
  {"id": "a1", "zitadel_id": "z1", "name": "Acme", "role": "owner", "current": true},
  {"id": "c1", "zitadel_id": "Beta", "name": "Gamma", "role": "member", "current": false},
  {"id": "b1", "zitadel_id": "z2", "name": "Beta", "role": "member", "current": false}
]})";

// A stored sign-in that stays valid for a day.
constexpr const char* kStoredToken =
    R"({"access_token": "stored", "refresh_token": "", "expiry": "2099-01-01T00:00:00Z", "token_type": "Bearer"})";

class SignIn : public ::testing::Test {
 protected:
  // Sends the runs of cli_ to the fake; a test that wants another server has to change or unset
  // this variable.
  void SetUp() override { cli_.env("VORN_API_URL", fake_.url()); }

  // Runs "orgs list" and returns the request it sent.
  testing::RecordedRequest listOrgs(const std::vector<std::string>& extra = {}) {
    // Meant for runs that succeed, since a failing status is reported here. With an org to look
    // up, the same path may be asked twice; the last request is the command's own and carries the
    // final headers.
    std::vector<std::string> args = {"orgs", "list"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto result = cli_.run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return fake_.lastRequest("GET", "/api/v1/orgs/mine");
  }

  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(SignIn, TokenFlagWinsOverEnvironmentAndStoredSignIn) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.home().write(".config/vornctl/token.json", "garbage that must not be read");
  cli_.env("VORN_TOKEN", "from-env");
  // The environment variable is set during both runs, so the first shows the flag winning and the
  // second shows the variable winning over the stored file.
  EXPECT_EQ(listOrgs({"--token", "from-flag"}).header("Authorization"), "Bearer from-flag");
  EXPECT_EQ(listOrgs().header("Authorization"), "Bearer from-env");
}

TEST_F(SignIn, StoredSignInOfTheActiveWorkspace) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  // A named workspace keeps its token in tokens/<name>.json, while the default one uses
  // token.json.
  cli_.home().write(".config/vornctl/workspaces.json", R"({"workspaces": {"acme": {}}})");
  cli_.home().write(".config/vornctl/tokens/acme.json", kStoredToken);
  EXPECT_EQ(listOrgs({"--workspace", "acme"}).header("Authorization"), "Bearer stored");

  // Without --workspace the default workspace applies, which has no token file. The sign-in of
  // acme must not be borrowed for it.
  auto missing = cli_.run({"orgs", "list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: not authenticated — run 'vornctl login' first\n");
}

// Only a missing file means signed out: a login would fail on this one too.
TEST_F(SignIn, AStoredSignInThatCannotBeReadSaysWhatFailed) {
  const std::string path = cli_.configDir() + "/token.json";
  std::filesystem::create_directories(cli_.configDir());
  // The relative target is resolved in the link's own folder, so the link points to itself and
  // following it fails with a loop error, not with "no such file".
  std::filesystem::create_symlink("token.json", path);
  auto listed = cli_.run({"orgs", "list"});
  EXPECT_EQ(listed.status, 1);
  const std::string why =
      path + " is a symbolic link that cannot be followed: too many levels of symbolic links — move it aside and try "
             "again\n";
  EXPECT_EQ(listed.err, "Error: " + why);
  // Saving meets the same obstacle, so login gives the same reason behind its own prefix instead
  // of replacing the link.
  auto login = cli_.run({"login", "--token", "t"});
  EXPECT_EQ(login.status, 1);
  EXPECT_EQ(login.err, "Error: save token: " + why);
}

TEST_F(SignIn, OrgFlagIsLookedUpAndSentAsIdentityProviderId) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_TOKEN", "t");
  // An org can be given by id, identity-provider id or name, and the identity-provider id is what
  // gets sent. Names ignore case but identity-provider ids do not: "beta" misses the id "Beta" and
  // finds the third org by name, sending z2, while "Beta" already matches the second org's id and
  // is sent as it stands.
  struct Case {
    std::string wanted, sent;
  } cases[] = {{"acme", "z1"}, {"ACME", "z1"}, {"a1", "z1"}, {"z1", "z1"}, {"z2", "z2"}, {"beta", "z2"},
                 // an earlier identity-provider id wins over a later name
                 {"Beta", "Beta"}};
  for (const auto& c : cases) EXPECT_EQ(listOrgs({"--org", c.wanted}).header("X-Vorn-Org"), c.sent) << c.wanted;

  // The variable goes through the same look-up as the flag: b1 is the third org's id and becomes
  // z2.
  cli_.env("VORN_ORG", "b1");
  EXPECT_EQ(listOrgs().header("X-Vorn-Org"), "z2");
  // VORN_ORG is still set to a valid org, yet the unknown flag value ends the run; there is no
  // falling back to the variable.
  auto unknown = cli_.run({"orgs", "list", "--org", "zz"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "Error: you are not a member of an org \"zz\" (vornctl orgs list)\n");
}

TEST_F(SignIn, WorkspaceOrgIsSentUnchangedAndWithoutALookUp) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_TOKEN", "t");
  // z9 is in none of the listed orgs, so a look-up would have refused it. That it arrives, with a
  // single request recorded, shows that a stored org is used as it is.
  cli_.home().write(".config/vornctl/workspaces.json", R"({"workspaces": {"default": {"org": "z9", "org_name": "Old"}}})");
  auto request = listOrgs();
  EXPECT_EQ(request.header("X-Vorn-Org"), "z9");
  EXPECT_EQ(fake_.requests().size(), 1u);

  auto fresh = cli_.run({"orgs", "list", "--workspace", "default"});
  // The star follows the "current" field of the reply, not the org stored in the workspace: Acme
  // is marked although z9 is stored. The ID column holds the identity-provider id.
  EXPECT_EQ(fresh.out, "   NAME   ROLE    ID\n*  Acme   owner   z1\n   Gamma  member  Beta\n   Beta   member  z2\n");
}

TEST_F(SignIn, NoOrgHeaderWithoutSelectionAndApprovalFromFlagOrEnvironment) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_TOKEN", "t");
  auto plain = listOrgs();
  EXPECT_FALSE(plain.hasHeader("X-Vorn-Org"));
  EXPECT_FALSE(plain.hasHeader("X-Vorn-Approval"));
  cli_.env("VORN_APPROVAL", "ap-env");
  EXPECT_EQ(listOrgs().header("X-Vorn-Approval"), "ap-env");
  EXPECT_EQ(listOrgs({"--approval", "ap-flag"}).header("X-Vorn-Approval"), "ap-flag");
}

TEST_F(SignIn, ApiUrlFromEnvironmentBeatsTheWorkspaceServer) {
  FakePlatform other;
  other.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_TOKEN", "t");
  cli_.home().write(".config/vornctl/workspaces.json",
                    R"({"workspaces": {"default": {"server": ")" + other.url() + R"("}}})");
  // SetUp has set this variable, and it would hide the workspace's server.
  cli_.unsetEnv("VORN_API_URL");
  EXPECT_EQ(cli_.run({"orgs", "list"}).status, 0);
  EXPECT_EQ(other.requests().size(), 1u);

  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_API_URL", fake_.url());
  EXPECT_EQ(cli_.run({"orgs", "list"}).status, 0);
  // Unchanged from the first run, so the second one went to fake_ although the workspace still
  // names the other server.
  EXPECT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(fake_.requests().size(), 1u);
}

TEST_F(SignIn, SwitchStoresTheOrgInTheNamedWorkspace) {
  fake_.on("GET", "/api/v1/orgs/mine").reply(200, kOrgs);
  cli_.env("VORN_TOKEN", "t");
  // The current workspace is "default" while the switch names acme, so writing to the wrong entry
  // would show.
  cli_.home().write(".config/vornctl/workspaces.json", R"({"current": "default", "workspaces": {"acme": {"project": "shop"}}})");
  auto switched = cli_.run({"orgs", "switch", "beta", "--workspace", "acme"});
  EXPECT_EQ(switched.status, 0) << switched.err;
  EXPECT_EQ(switched.out, "Now using org Beta.\n");
  std::string file = cli_.home().read(".config/vornctl/workspaces.json");
  // The project stored earlier has to survive the switch, with the org's two fields added after
  // it. The match includes the indentation, so a change to the file's layout breaks it too.
  EXPECT_NE(file.find("\"acme\": {\n      \"project\": \"shop\",\n      \"org\": \"z2\",\n      \"org_name\": \"Beta\"\n"),
            std::string::npos)
      << file;

  // "-" clears the stored org. Nothing has to be looked up for that, so the request count must
  // stay the same.
  size_t before = fake_.requests().size();
  auto back = cli_.run({"orgs", "switch", "-", "--workspace", "acme"});
  EXPECT_EQ(back.out, "Back to your login's own org.\n");
  EXPECT_EQ(fake_.requests().size(), before) << "going back lists no orgs";
  // One search covers both fields, as "org" is also the start of "org_name".
  EXPECT_EQ(cli_.home().read(".config/vornctl/workspaces.json").find("org"), std::string::npos);
}

TEST_F(SignIn, CommandsWithoutSignInReadNoCredentials) {
  cli_.home().write(".config/vornctl/token.json", "garbage");
  // The exit status is left unchecked, because validate is given a file that does not exist. What
  // counts is that no error mentions the token file, which would fail to parse if it were read.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"version"}, {"help"}, {"completion", "zsh"}, {"workspace", "list"}, {"validate", "missing.toml"}}) {
    auto result = cli_.run(args);
    EXPECT_EQ(result.err.find("token"), std::string::npos) << args[0] << ": " << result.err;
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(SignIn, LoginWithTokenStoresItForTheWorkspace) {
  cli_.home().write(".config/vornctl/workspaces.json", R"({"workspaces": {"acme": {}}})");
  auto result = cli_.run({"login", "--token", "pat-1", "--workspace", "acme"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Successfully logged in via token.\n");
  std::string stored = cli_.home().read(".config/vornctl/tokens/acme.json");
  EXPECT_NE(stored.find("\"access_token\": \"pat-1\""), std::string::npos) << stored;
  // A token given by hand comes with nothing to renew it; the field is written empty, not left
  // out.
  EXPECT_NE(stored.find("\"refresh_token\": \"\""), std::string::npos) << stored;
  // Readable and writable by the owner alone, as the file holds a credential.
  EXPECT_EQ(testing::fileMode(cli_.configDir() + "/tokens/acme.json"), 0600);

  // Without --workspace the token goes to the default workspace's file.
  EXPECT_EQ(cli_.run({"login", "--token", "pat-2"}).status, 0);
  EXPECT_NE(cli_.home().read(".config/vornctl/token.json").find("pat-2"), std::string::npos);
}

TEST_F(SignIn, TokenThatCannotBeStoredIsNamedWithoutLibraryTags) {
  // The byte 0xFF cannot occur in UTF-8, so the token cannot be written as JSON text. The message
  // keeps the position and the byte.
  auto result = cli_.run({"login", "--token", "\xff"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: save token: invalid UTF-8 byte at index 0: 0xFF\n");
}

TEST_F(SignIn, CommandsStartedAtOnceRenewAnExpiredSignInOnce) {
  constexpr int kCommands = 10;
  testing::BuiltInSignIn signIn(fake_, cli_, build::AuthDomain);
  cli_.home().write(".config/vornctl/token.json", testing::kExpiredSignIn);
  // Refresh tokens are single-use: each renewal after the first is refused.
  fake_.on("POST", "/oauth/v2/token")
      .reply(200, testing::kRenewedSignIn)
      .reply(400, R"({"error": "invalid_grant", "error_description": "refresh token already used"})");
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");

  auto results = cli_.runTogether(std::vector<std::vector<std::string>>(kCommands, {"projects", "list"}));
  for (const auto& result : results) EXPECT_EQ(result.status, 0) << result.err;
  // One refresh for ten commands: the other nine have to pick up the sign-in the first one saved.
  // A second refresh would get the 400 above and fail its command.
  EXPECT_EQ(fake_.requests("POST", "/oauth/v2/token").size(), 1u);
  auto listed = fake_.requests("GET", "/api/v1/projects");
  EXPECT_EQ(listed.size(), static_cast<size_t>(kCommands));
  for (const auto& request : listed) EXPECT_EQ(request.header("Authorization"), "Bearer new");
  // The new refresh token must be saved along with the access token, since the old one is already
  // spent.
  EXPECT_NE(cli_.home().read(".config/vornctl/token.json").find("\"refresh_token\": \"r2\""), std::string::npos);
}

TEST_F(SignIn, ARenewalKilledMidwayLeavesNothingTheNextSaveDoesNotClearUp) {
  testing::BuiltInSignIn signIn(fake_, cli_, build::AuthDomain);
  cli_.home().write(".config/vornctl/token.json", testing::kExpiredSignIn);
  // A streamed reply stays open, which holds the command in the middle of its refresh.
  testing::Stream& refresh = fake_.on("POST", "/oauth/v2/token").stream(200, "application/json");

  auto renewal = cli_.start({"projects", "list"});
  // The kill must come after the refresh has reached the platform; without this wait the process
  // could die before it had created any file.
  ASSERT_TRUE(refresh.waitUntilOpened()) << renewal->err();
  EXPECT_EQ(testing::fileMode(cli_.configDir() + "/token.json.tmp"), 0600)
      << "the new sign-in's file is made before its refresh is sent";
  renewal.reset();  // killed
  refresh.cut();

  auto login = cli_.run({"login", "--token", "pat-1"});
  EXPECT_EQ(login.status, 0) << login.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(cli_.configDir())) {
    left.push_back(entry.path().filename());
  }
  // Directory iteration has no fixed order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  // The temporary file of the killed run is gone, replaced or removed by the login's save. The
  // lock file stays, and the lock of the killed process did not stop the login.
  EXPECT_EQ(left, (std::vector<std::string>{"token.json", "token.json.lock"}));
}

TEST_F(SignIn, ARenewalThatCannotBeSavedAfterItsRefreshGoesOnAndSaysSo) {
  testing::BuiltInSignIn signIn(fake_, cli_, build::AuthDomain);
  const std::string stored = cli_.configDir() + "/token.json";
  cli_.home().write(".config/vornctl/token.json", testing::kExpiredSignIn);
  fake_.on("POST", "/oauth/v2/token").respond([stored](const testing::RecordedRequest&) {
    // Taken away while the refresh is under way: the rename cannot land.
    std::filesystem::remove(stored);
    std::filesystem::create_directory(stored);
    return testing::Reply{200, testing::kRenewedSignIn};
  });
  fake_.on("GET", "/api/v1/projects").reply(200, "[]");

  auto result = cli_.run({"projects", "list"});
  // The refresh succeeded and only the saving failed, so the command carries on with the token it
  // holds and warns. Stopping here would waste a refresh token that is already used up.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "Warning: could not save the renewed sign-in (write " + stored +
                            ": is a directory); this command goes on with it, but renew the sign-in with 'vornctl "
                            "login' before the next one\n");
  EXPECT_EQ(fake_.lastRequest("GET", "/api/v1/projects").header("Authorization"), "Bearer new");
}

TEST_F(SignIn, ConfigurationFilesGoneWrongAreRefusedByName) {
  // Creating a link fails if the path exists, so the file is removed first; removing a missing one
  // does no harm. /dev/zero never ends, so a reader that waited for the end of the file would not
  // finish.
  auto linkToDevice = [](const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
  };
  struct Case {
    std::string file;
    std::vector<std::string> args;  // a command that reads it
    std::function<void(const std::string& path)> spoil;
    std::string problem;
  } cases[] = {
      {"workspaces.json", {"version"}, linkToDevice, "a device, not a regular file"},
      {"workspaces.json", {"validate", "missing.toml"},
       [](const std::string& path) { std::filesystem::resize_file(path, 1'500'000'000); },
       "larger than 4.0 MiB, more than vornctl ever writes there"},
      {"token.json", {"projects", "list"}, [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "a named pipe, not a regular file"},
      {"tokens/acme.json", {"projects", "list", "--workspace", "acme"}, linkToDevice, "a device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // A fresh home for each case, so that a spoiled file does not reach the next one.
    CliRunner cli;
    cli.home().write(".config/vornctl/workspaces.json", R"({"workspaces": {"acme": {}}})");
    const std::string path = cli.configDir() + "/" + c.file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    c.spoil(path);
    auto result = cli.run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + path + " is " + c.problem + " — move it aside and try again\n");
  }
}

TEST_F(SignIn, SignupNeedsAConsoleForThePassword) {
  // The first three answers are taken from the pipe, but the password needs a terminal, so
  // "secret" is not accepted and the run ends with the error for a stream that is none. The
  // prompts stand on one line because piped answers are not echoed.
  auto result = cli_.run({"signup"}, "me@example.test\nme\nAcme\nsecret\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Email:    Username: Org name: Password: ");
  EXPECT_EQ(result.err, "Error: read password: inappropriate ioctl for device\n");
}

}  // namespace
}  // namespace vorn::cmd
