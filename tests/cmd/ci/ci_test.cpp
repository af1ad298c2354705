/*
 * Runs the "ci github" command in an app directory and checks the workflow files it leaves on
 * disk, its exit status and its messages. The fixture lays out the app and a search path that
 * holds a fake gh and nothing else. A plain run gets by without the platform; with --set-secret
 * the command looks the project up, creates a deploy token on the fake platform and pipes that
 * token to gh. The failing runs matter because files and token outlast a gh that breaks, so the
 * error has to name what is left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/fake_programs.h"
#include "support/signed_in.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using testing::fileMode;

// The id differs from the name, so a token request that sent "shop" where the platform wants "p-1"
// would fail the body check.
constexpr const char* kProjectsWithShop = R"([{"id": "p-1", "name": "shop"}])";
// The id and the name differ here too: the clean-up hint must end in tok-1, and a hint built from
// the name would not match.
constexpr const char* kCreatedToken =
    R"({"id": "tok-1", "name": "github-my-app", "scope": "deploy", "token": "secret-value", "created_at": "x"})";

class CiGithub : public testing::SignedInCommandTest {
 protected:
  // The directory name holds a space, which tests path handling, and differs from the app name
  // "web" in the file. The expected token name github-my-app therefore shows that it comes from
  // the directory, with the space turned into a hyphen, and not from vorn.toml.
  void SetUp() override {
    cli_.home().write("my app/vorn.toml", "[app]\nname = \"web\"\n");
    cli_.workingDir(app());
    // gh is the only program on the search path; GH_FAIL makes it fail.
    bin_.add("gh", R"(if [ -n "$GH_FAIL" ]; then echo '  no repository here  ' >&2; exit 4; fi)");
    cli_.env("PATH", bin_.path());
  }
  std::string app() const { return cli_.home().file("my app"); }

  testing::FakePrograms bin_;
};

TEST_F(CiGithub, WritesTheDeployWorkflowAndTellsTheNextSteps) {
  auto result = cli_.run({"ci", "github", "--project", "shop"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Wrote .github/workflows/deploy.yml\n"
            "\nNext: give the workflow a deploy token as the repository secret VORN_TOKEN:\n"
            "  vornctl tokens create --name github --scope deploy --project shop\n"
            "  gh secret set VORN_TOKEN        (or: repository Settings, Secrets and variables, Actions)\n"
            "Commit and push: the workflow deploys to project shop on every push to main.\n");
  std::string workflow = cli_.home().read("my app/.github/workflows/deploy.yml");
  EXPECT_NE(workflow.find("    branches: [main]\n"), std::string::npos);
  // The last line is 10 spaces, 13 characters of text and a newline, 24 in all. Comparing the tail
  // rather than searching for it proves that neither an image nor a preview line follows when
  // those flags are absent.
  EXPECT_EQ(workflow.substr(workflow.size() - 24), "          project: shop\n");
  EXPECT_EQ(fileMode(app() + "/.github/workflows/deploy.yml"), 0600);
  EXPECT_EQ(fileMode(app() + "/.github/workflows"), 0750);
  // A mode of -1 stands for a file that is not there: without --preview the second workflow is not
  // written.
  EXPECT_EQ(fileMode(app() + "/.github/workflows/preview.yml"), -1);
  // Without --set-secret the project name goes into the file unchecked by the platform, so the
  // command also works offline.
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(CiGithub, PreviewAndImageLines) {
  auto result = cli_.run({"ci", "github", "--project", "shop", "--preview", "--image", "nginx:1.31", "--branch",
                          "feature/x"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("on every push to feature/x.\nPull requests get a preview; a preview with [[databases]] "
                            "needs a token with scope all to be cleaned up completely.\n"),
            std::string::npos)
      << result.out;
  EXPECT_NE(cli_.home().read("my app/.github/workflows/deploy.yml").find("project: shop\n          image: nginx:1.31\n"),
            std::string::npos);
  EXPECT_NE(cli_.home()
                .read("my app/.github/workflows/preview.yml")
                .find("project: shop\n          image: nginx:1.31\n          preview: true\n"),
            std::string::npos);
}

// Bad values are tried first, while no workflow exists, so each error can come from the value
// alone. The later steps build on each other's files.
TEST_F(CiGithub, RefusesBadValuesAndExistingFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--project", "a/b"}, "--project \"a/b\" is not a project name"},
      {{"--project", "shop", "--branch", "-x"}, "--branch \"-x\" is not a branch name"},
      {{"--project", "shop", "--image", "bad image"}, "--image \"bad image\" is not an image reference"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"ci", "github"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto result = cli_.run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + c.err + "\n");
  }
  cli_.home().write("my app/.github/workflows/preview.yml", "mine");
  EXPECT_EQ(cli_.run({"ci", "github", "--project", "shop"}).status, 0) << "preview.yml only blocks --preview";
  // By now deploy.yml exists from the run before and preview.yml from the test, so either may be
  // the one named. That is why the check below starts at " exists" and leaves the file name open.
  auto blocked = cli_.run({"ci", "github", "--project", "shop", "--preview"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find(" exists; use --force to overwrite it\n"), std::string::npos) << blocked.err;
  EXPECT_EQ(cli_.home().read("my app/.github/workflows/preview.yml"), "mine");
  EXPECT_EQ(cli_.run({"ci", "github", "--project", "shop", "--preview", "--force"}).status, 0);

  cli_.workingDir(cli_.home().path());
  auto noToml = cli_.run({"ci", "github", "--project", "shop"});
  EXPECT_EQ(noToml.err,
            "Error: vorn.toml not found in this directory: run this in the root of your app (see: vornctl validate)\n");
}

TEST_F(CiGithub, DanglingLinkCountsAsAnExistingFile) {
  namespace fs = std::filesystem;
  std::string outside = cli_.home().file("elsewhere/deploy.yml");
  fs::create_directories(cli_.home().file("elsewhere"));
  fs::create_directories(app() + "/.github/workflows");
  // The link points at a file that does not exist. A check that follows links would report nothing
  // there, and writing through the link would then create a file outside the app. The command has
  // to look at the link itself.
  fs::create_symlink(outside, app() + "/.github/workflows/deploy.yml");
  auto result = cli_.run({"ci", "github", "--project", "shop"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: .github/workflows/deploy.yml exists; use --force to overwrite it\n");
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(CiGithub, SetSecretCreatesAProjectTokenAndHandsItToGhOnStandardInput) {
  serveProjects(kProjectsWithShop);
  fake_.on("POST", "/api/v1/tokens").reply(200, kCreatedToken);
  auto result = cli_.run({"ci", "github", "--project", "shop", "--set-secret"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Wrote .github/workflows/deploy.yml\n"
            "Created the deploy token \"github-my-app\" for project shop and set the repository secret VORN_TOKEN.\n"
            "Commit and push: the workflow deploys to project shop on every push to main.\n");
  // The body is compared as text, so the order of the keys counts as well: they stand in
  // alphabetical order. The project goes by its id p-1, looked up from the name shop.
  EXPECT_EQ(fake_.lastRequest("POST", "/api/v1/tokens").body,
            R"({"name":"github-my-app","project_id":"p-1","scope":"deploy"})");
  auto runs = bin_.runs("gh");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"secret", "set", "VORN_TOKEN"}));
  // The token arrives on standard input without a trailing newline, which would otherwise become
  // part of the secret, and it is absent from the arguments, where other processes could read it.
  EXPECT_EQ(runs[0].input, "secret-value");
  // gh works out the repository from its working directory, so it has to run in the app's.
  EXPECT_EQ(runs[0].workingDir, app());
}

TEST_F(CiGithub, FailingGhNamesTheTokenToCleanUp) {
  serveProjects(kProjectsWithShop);
  fake_.on("POST", "/api/v1/tokens").reply(200, kCreatedToken);
  cli_.env("GH_FAIL", "1");
  auto failed = cli_.run({"ci", "github", "--project", "shop", "--set-secret"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err,
            "Error: the files are written, but the secret was not set: gh secret set VORN_TOKEN: exit status 4: no "
            "repository here\nThe token \"github-my-app\" (tok-1) was created; set it yourself or delete it with: "
            "vornctl tokens delete tok-1\n");

  // A search path without gh, whatever the machine has installed.
  testing::TempDir noPrograms;
  cli_.env("PATH", noPrograms.path());
  // The first run left deploy.yml behind, so without --force this one would stop at the existing
  // file and not get as far as gh.
  auto missing = cli_.run({"ci", "github", "--project", "shop", "--set-secret", "--force"});
  EXPECT_NE(missing.err.find("the secret was not set: the GitHub CLI (gh) is not installed or not on PATH\n"),
            std::string::npos)
      << missing.err;
}

// gh not signed in exits before it reads the secret: the command still
// says what it wrote and which token to delete.
TEST_F(CiGithub, AGhThatExitsBeforeReadingTheTokenStillNamesTheTokenToCleanUp) {
  serveProjects(kProjectsWithShop);
  nlohmann::json created = nlohmann::json::parse(kCreatedToken);
  // More than any pipe holds: the token is still being written when gh closes its input.
  created["token"] = std::string(4 << 20, 't');
  fake_.on("POST", "/api/v1/tokens").reply(200, created.dump());
  // The fixture's gh does not close its input early, so this test puts a gh of its own on the
  // search path.
  testing::FakePrograms bin;
  bin.add("gh", "echo 'To get started with GitHub CLI, please run:  gh auth login' >&2; exit 4",
          testing::FakeInput::closedUnread);
  cli_.env("PATH", bin.path());
  auto result = cli_.run({"ci", "github", "--project", "shop", "--set-secret"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Wrote .github/workflows/deploy.yml\n");
  EXPECT_EQ(result.err,
            "Error: the files are written, but the secret was not set: gh secret set VORN_TOKEN: exit status 4: To "
            "get started with GitHub CLI, please run:  gh auth login\nThe token \"github-my-app\" (tok-1) was "
            "created; set it yourself or delete it with: vornctl tokens delete tok-1\n");
  EXPECT_EQ(bin.runs("gh").size(), 1u);
}

TEST_F(CiGithub, UnknownProjectCreatesNoToken) {
  serveProjects(kProjectsWithShop);
  auto result = cli_.run({"ci", "github", "--project", "nope", "--set-secret"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: project \"nope\" not found — create it first with: vornctl projects create nope\n");
  // The project is looked up before the token is created; the other order would leave a stray
  // token behind after a mistyped name.
  EXPECT_TRUE(fake_.requests("POST", "/api/v1/tokens").empty());
}

}  // namespace
}  // namespace vorn::cmd
