/*
 * Runs the deploy command against a fake platform and fake container engines and checks the
 * requests sent, the engine steps run and the messages printed. A deploy checks vorn.toml and its
 * flags, looks up volumes and asks about them, applies the outbound list, builds and pushes an
 * image unless one is given, submits the deployment, waits until it is ready, then handles jobs.
 * Many tests pin this order by looking at what had not happened yet when a run ended early. Others
 * stop the command by key, signal or hang-up and expect status 1 through its normal error path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/context.h"
#include "base/files.h"
#include "base/process.h"
#include "cmd/deploy/shop_status.h"
#include "support/eventually.h"
#include "support/fake_programs.h"
#include "support/process_group.h"
#include "support/pty_process.h"
#include "support/signed_in.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliResult;
using testing::CliRunner;
using testing::FakePlatform;
using testing::FakePrograms;
using testing::TempDir;

constexpr const char* kEgress = "/api/v1/projects/p1/egress";
constexpr const char* kCredentials = "/api/v1/registry/credentials";
// The id d2 is what the wait compares with: a status that names another serving deployment means
// that this version did not take over.
constexpr const char* kCreatedDeployment = R"({"id": "d2", "app_name": "shop", "hostname": "shop.vorn.example"})";

// The full-featured file. Tests append further tables to it, such as [network] or [[jobs]], but
// not a second [env] or [labels], since TOML forbids defining a table twice.
constexpr const char* kShop =
    "[app]\nname = \"shop\"\n"
    "[deploy]\nport = 3000\nhealth_path = \"/health\"\ncpu = 2\nmemory_mb = 1024\n"
    "[env]\nMODE = \"prod\"\n"
    "[labels]\nteam = \"web\"\n";

// Starts with its own table header, so it has to be appended after the last [app] key; a key added
// behind it would land in [deploy].
constexpr const char* kHealth = "[deploy]\nhealth_path = \"/\"\n";
// Leaves out [env] and [labels] so that a test can append a faulty one of its own.
constexpr const char* kMinimal = "[app]\nname = \"shop\"\n[deploy]\nhealth_path = \"/\"\n";

long long unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Sets up a signed-in command line whose search path is bin_ and whose working directory is app_.
// No engine is installed at the start: a test that builds adds docker or podman itself, and the
// others pass --image.
class DeployCmd : public testing::SignedInCommandTest {
 protected:
  // These routes are optional because a run that ends early, for instance on a bad file, may not
  // reach them. A test that needs another answer registers the same route again, as the ones about
  // databases and old jobs do.
  DeployCmd() {
    cli_.env("PATH", bin_.path()).workingDir(app_.path());
    fake_.on("GET", "/api/v1/orgs/me").reply(200, R"({"ID": "o1", "Name": "acme"})").optional();
    serveProjects().optional();
    // Read after a ready deploy to find jobs the file no longer declares.
    fake_.on("GET", kDeploymentsPath).reply(200, "[]").optional();
    app_.write("vorn.toml", kShop);
  }

  CliResult deploy(std::vector<std::string> extra = {}, const std::string& input = "") {
    std::vector<std::string> args = {"deploy", "--project", "shop"};
    args.insert(args.end(), extra.begin(), extra.end());
    return cli_.run(args, input);
  }

  // The platform side of a deploy that is accepted and becomes ready.
  void acceptDeploy() {
    // Kept out of the constructor so that a test which expects no deployment, or a refused one,
    // does not have an accepting route in place.
    fake_.on("POST", kDeploymentsPath).reply(201, kCreatedDeployment);
    fake_.on("GET", kStatusPath).reply(200, kReady);
  }

  // Takes the last POST. A run with jobs posts to the same path for each of them, so such a test
  // has to read the list of requests instead.
  json sentDeployment() { return json::parse(fake_.lastRequest("POST", kDeploymentsPath).body); }

  std::string registry() const { return fake_.url().substr(std::string("http://").size()); }

  FakePrograms bin_;
  TempDir app_;
};

TEST_F(DeployCmd, BuildsLogsInPushesAndWaitsUntilReady) {
  bin_.add("docker");
  // With both engines installed docker wins; the check below that podman has no runs depends on
  // this line.
  bin_.add("podman");
  // The password holds a space, a quote and, from the JSON escape, a newline at its end. Any shell
  // quoting or trimming on its way to the engine would change it.
  fake_.on("POST", kCredentials).reply(200, R"({"username": "robot$acme", "password": "pa ss'word\n"})");
  acceptDeploy();

  // The tag is a time in seconds taken somewhere during the run, so readings from both sides bound
  // it. Comparing with a single reading would fail whenever a second passes in between.
  long long before = unixNow();
  auto result = deploy();
  long long after = unixNow();
  ASSERT_EQ(result.status, 0) << result.err;

  auto runs = bin_.runs("docker");
  // The checks on single runs below index up to 3, so a different count has to end the test here.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(bin_.runs("podman").empty());
  // Outside a git repository the tag is the time.
  std::string image = runs[0].args.at(4);
  std::string prefix = registry() + "/acme/shop:";
  ASSERT_TRUE(image.starts_with(prefix)) << image;
  long long tag = std::stoll(image.substr(prefix.size()));
  EXPECT_GE(tag, before);
  EXPECT_LE(tag, after);

  // The image is taken from position 4 of these arguments, right behind "-t", and the later steps
  // must then use that same name: what is built, pushed and deployed is one image.
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"build", "--platform", "linux/amd64", "-t", image, "."}));
  EXPECT_EQ(runs[0].workingDir, app_.path());
  EXPECT_EQ(runs[0].input, "");
  EXPECT_EQ(runs[1].args,
            (std::vector<std::string>{"login", registry(), "--username", "robot$acme", "--password-stdin"}));
  EXPECT_EQ(runs[1].input, "pa ss'word\n") << "the password goes on standard input, as received";
  EXPECT_EQ(runs[2].args, (std::vector<std::string>{"push", image}));
  EXPECT_EQ(runs[3].args, (std::vector<std::string>{"logout", registry()})) << "the password leaves the engine";
  EXPECT_EQ(runs[3].input, "");

  EXPECT_EQ(result.out, "Building " + image + "...\n"
                        "docker build done\n"
                        "Logging into registry " + registry() + " with docker...\n"
                        "docker login done\n"
                        "Pushing " + image + "...\n"
                        "docker push done\n"
                        "docker logout done\n"
                        "Deploying to project \"shop\" (ID: p1)...\n"
                        "Deployment \"shop\" submitted. Waiting for VM to start and become healthy ready!\n"
                        "URL: https://shop.vorn.example\n");
  EXPECT_EQ(result.err, "");
  // The fields that vorn.toml does not mention are checked as well: a public scope, an HTTP health
  // check, exactly one replica and no scaling to zero.
  EXPECT_EQ(sentDeployment(), json::parse(R"({
    "app_name": "shop", "image": ")" + image + R"(", "cpu": 2, "memory_mb": 1024, "port": 3000,
    "env": {"MODE": "prod"}, "labels": {"team": "web"}, "health_path": "/health", "scale_to_zero": false,
    "service_scope": "public", "health_check_type": "http", "min_replicas": 1, "max_replicas": 1})"));
  EXPECT_EQ(fake_.lastRequest("POST", kCredentials).header("Authorization"), "Bearer t");
}

TEST_F(DeployCmd, PodmanWhenThereIsNoDockerAndTheCommitAsTag) {
  // Calls the machine's git by its full path, since the fixture's search path applies to the
  // command under test. Name and mail address are passed with -c because a commit fails without an
  // identity, and the machine may have none configured.
  auto git = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", app_.path(), "-c", "user.name=t", "-c", "user.email=t@example.com"});
    auto run = process::run(Context(), {.program = "/usr/bin/git", .args = args, .nullInput = true,
                                        .stdoutMode = process::Output::capture,
                                        .stderrMode = process::Output::discard});
    EXPECT_EQ(run.exitCode, 0) << ::testing::PrintToString(args);
    return run.out;
  };
  git({"init", "-q"});
  git({"add", "vorn.toml"});
  git({"commit", "-q", "-m", "first"});
  std::string commit = git({"rev-parse", "--short", "HEAD"});
  // git ends its output with a newline, which is not part of the tag.
  commit.pop_back();

  bin_.add("podman");
  // The command finds git through its own search path, which holds just what bin_ has. Without
  // this link it could not learn the commit.
  bin_.link("git", "/usr/bin/git");
  fake_.on("POST", kCredentials).reply(200, R"({"username": "u", "password": "p"})");
  acceptDeploy();
  auto result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  std::string image = registry() + "/acme/shop:" + commit;
  EXPECT_EQ(sentDeployment()["image"], image);
  ASSERT_EQ(bin_.runs("podman").size(), 4u);
  EXPECT_NE(result.out.find("Logging into registry " + registry() + " with podman...\n"), std::string::npos);
}

// Reduces each engine run to its first argument, so that a whole sequence compares as a list such
// as build, login, push, logout. A run without arguments throws and fails the test.
std::vector<std::string> subcommands(const std::vector<testing::ProgramRun>& runs) {
  std::vector<std::string> words;
  for (const auto& run : runs) words.push_back(run.args.at(0));
  return words;
}

TEST_F(DeployCmd, AFailingEngineStepEndsTheRunNamingTheStep) {
  struct Case {
    const char* failing;
    std::string error;
    std::vector<std::string> runs;
    bool loggedIn;
  } cases[] = {
      {"build", "Error: docker build: exit status 3\n", {"build"}, false},
      {"login", "Error: docker login: exit status 3\n", {"build", "login"}, true},
      // A failed push logs out all the same.
      {"push", "Error: docker push: exit status 3\n", {"build", "login", "push", "logout"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failing);
    // Each case gets a fresh platform, engine and command line, because the runs recorded by one
    // case would otherwise count in the next.
    FakePlatform fake;
    FakePrograms bin;
    CliRunner cli;
    signIn(cli, fake);
    cli.env("PATH", bin.path()).workingDir(app_.path());
    fake.on("GET", "/api/v1/orgs/me").reply(200, R"({"Name": "acme"})");
    serveProjects(fake);
    // Credentials are asked for after the build. The build case therefore leaves this route out,
    // as a password should not be issued for an image that does not exist.
    if (c.loggedIn) fake.on("POST", kCredentials).reply(200, R"({"username": "u", "password": "p"})");
    bin.add("docker", std::string("[ \"$1\" = ") + c.failing + " ] && exit 3");

    auto result = cli.run({"deploy", "--project", "shop"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(subcommands(bin.runs("docker")), c.runs);
    // Logging out follows a login that succeeded. A failed login leaves nothing in the engine to
    // remove, so that case ends at "login".
    if (c.runs.back() == "logout") {
      std::string host = fake.url().substr(std::string("http://").size());
      EXPECT_EQ(bin.runs("docker").back().args, (std::vector<std::string>{"logout", host}));
    }
  }
}

// An engine whose login fails before it reads the password (a registry it
// cannot reach) ends the run with its own failure and what was printed so far.
TEST_F(DeployCmd, AnEngineThatFailsBeforeReadingThePasswordEndsTheRunNamingTheStep) {
  // More than any pipe holds: the password is still being written when the engine closes its input.
  fake_.on("POST", kCredentials).reply(200, json{{"username", "u"}, {"password", std::string(4 << 20, 'p')}}.dump());
  // The engine's own message goes to standard error first, then the command's line naming the
  // step. A broken pipe while the password is being written must not replace either of them.
  bin_.add("docker", R"([ "$1" = login ] && { echo 'Error: cannot reach the registry' >&2; exit 1; })",
           testing::FakeInput::closedUnread);
  auto result = deploy();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: cannot reach the registry\nError: docker login: exit status 1\n");
  EXPECT_THAT(result.out, ::testing::EndsWith("docker build done\nLogging into registry " + registry() +
                                              " with docker...\n"));
  // No push follows a failed login, and no logout either, as nobody was logged in.
  EXPECT_EQ(subcommands(bin_.runs("docker")), (std::vector<std::string>{"build", "login"}));
}

TEST_F(DeployCmd, AFailedLogoutIsAWarning) {
  // Fails on logout alone, after the image has been pushed. The deploy no longer needs the engine
  // at that point, so it carries on and succeeds.
  bin_.add("docker", R"([ "$1" = logout ] && echo "not logged in" >&2 && exit 1)");
  fake_.on("POST", kCredentials).reply(200, R"({"username": "u", "password": "p"})");
  acceptDeploy();
  auto result = deploy();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "not logged in\n"
                        "Warning: docker logout: exit status 1 — the engine may still hold the registry password; "
                        "remove it with: docker logout " + registry() + "\n");
  EXPECT_TRUE(result.out.ends_with(" ready!\nURL: https://shop.vorn.example\n")) << result.out;
}

TEST_F(DeployCmd, WithoutAnEngineItFailsAfterTheOutboundListWasApplied) {
  // The fixture installs no engine, so this run gets as far as the build and stops there. The
  // outbound list is sent before that, and the "Network:" line ahead of the error shows it: a run
  // that fails here has already changed the project's list.
  app_.write("vorn.toml", std::string(kShop) + "[network]\nmode = \"allow\"\nrules = [\"a.example:443\"]\n");
  fake_.on("GET", kEgress).reply(200, R"({"mode": "off", "rules": []})");
  fake_.on("PUT", kEgress).reply(200, R"({"mode": "allow"})");
  auto result = deploy();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Network: allow, 1 rules.\nError: neither docker nor podman found in PATH\n");
}

TEST_F(DeployCmd, ReadyImageNeedsNoEngineNorRegistry) {
  acceptDeploy();
  auto result = deploy({"--image", "docker.io/library/nginx:1.27"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.starts_with("Deploying image docker.io/library/nginx:1.27 without building.\n"
                                     "Deploying to project \"shop\" (ID: p1)...\n"))
      << result.out;
  // The name is passed on exactly as given, with no tag or registry added.
  EXPECT_EQ(sentDeployment()["image"], "docker.io/library/nginx:1.27");
  EXPECT_EQ(fake_.requests("GET", "/api/v1/orgs/me").size(), 1u) << "the organisation is read all the same";
}

TEST_F(DeployCmd, StagedVersionIsNotAwaited) {
  // No status route is set up, as a staged version returns straight after it was accepted. The
  // address comes from next_url in the reply.
  fake_.on("POST", kDeploymentsPath).reply(201, R"({"id": "d3", "next_url": "https://shop--next.vorn.example"})");
  auto result = deploy({"--stage", "--image", "img:1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "Deploying image img:1 without building.\n"
            "Deploying to project \"shop\" (ID: p1)...\n"
            "Staged \"shop\" beside production. Production is unchanged.\n"
            "Try it:    https://shop--next.vorn.example\n"
            "Go live:   vornctl deployments promote shop --project shop\n"
            "Throw away: vornctl deployments discard shop --project shop\n"
            "It shares production's database and secrets; undecided after 24 h, it is discarded.\n");
  EXPECT_EQ(sentDeployment()["staged"], true);
}

// Each refusal must lead to the hint that helps. The 403 text mentions both the cap and the
// balance and gets the advice about the cap. The 400 matches no special case, so it gets the plain
// "create deployment" prefix. The 422 lists the DNS records from the reply, one per line.
TEST_F(DeployCmd, RefusedDeploymentsAreExplained) {
  struct Case {
    int status;
    const char* body;
    std::string error;
  } cases[] = {
      {403, R"({"error": "VM Cap reached (3 of 3); balance is fine"})",
       "Error: VM Cap reached (3 of 3); balance is fine; stop or delete an existing deployment first with: vornctl "
       "deployments list --project shop\n"},
      {402, R"({"error": "insufficient Balance"})",
       "Error: insufficient Balance; check your balance with: vornctl balance, then: vornctl balance topup "
       "<amount>\n"},
      {400, R"({"error": "image is not allowed"})", "Error: create deployment: image is not allowed\n"},
      {422,
       R"({"error": "custom domains are not verified", "domain_verification": [{"domain": "shop.example.com",
          "record_type": "TXT", "record_name": "_vorn.shop.example.com", "record_value": "v=abc"}]})",
       "Error: custom domains are not verified\n\n  TXT  _vorn.shop.example.com  v=abc\n\nAdd the record(s) at your "
       "DNS provider, check with: vornctl domains verify <domain> --project <project>, then deploy again.\n"},
  };
  // One route holds the replies in a queue, one per request, so the second loop has to run the
  // cases in the order in which the first one added them.
  auto& route = fake_.on("POST", kDeploymentsPath);
  for (const auto& c : cases) route.reply(c.status, c.body);
  for (const auto& c : cases) {
    auto result = deploy({"--image", "img:1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
  }
}

TEST_F(DeployCmd, TheWaitEndsOnACrashOrARevert) {
  fake_.on("POST", kDeploymentsPath).reply(201, kCreatedDeployment);
  // The first reply ends the first deploy: a dead job is a crash. The second ends the second
  // deploy: the app is healthy and the rollout is settled, but d1 is serving and not the new d2,
  // so the platform went back to the old version. Looking at health alone would call that a
  // success.
  fake_.on("GET", kStatusPath)
      .reply(200, R"({"nomad_status": "dead"})")
      .reply(200, R"({"nomad_status": "running", "healthy": true, "serving_deployment_id": "d1",
                      "rollout_settled": true})");
  auto dead = deploy({"--image", "img:1"});
  EXPECT_EQ(dead.status, 1);
  EXPECT_TRUE(dead.out.ends_with("Waiting for VM to start and become healthy\n")) << dead.out;
  EXPECT_EQ(dead.err,
            "Error: deployment failed: app crashed on startup; check logs with: vornctl logs shop --project shop\n");

  auto reverted = deploy({"--image", "img:1"});
  EXPECT_EQ(reverted.status, 1);
  EXPECT_TRUE(reverted.err.starts_with("Error: deployment failed: the new version never became healthy"))
      << reverted.err;
}

TEST_F(DeployCmd, AWorkerIsAwaitedAsAWorker) {
  // A worker takes no traffic, so the file needs neither a port nor a health path, and the reply
  // carries no host name. The output accordingly ends at "ready!" with no URL line.
  app_.write("vorn.toml", "[app]\nname = \"shop\"\n[deploy]\nworker = true\n");
  fake_.on("POST", kDeploymentsPath).reply(201, R"({"id": "d2"})");
  fake_.on("GET", kStatusPath).reply(200, kReady);
  auto result = deploy({"--image", "img:1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("Worker \"shop\" submitted. Waiting for it to start ready!\n")) << result.out;
  auto sent = sentDeployment();
  // The worker setting turns the public scope into an internal one and switches the health check
  // off, the opposite of what an ordinary app sends.
  EXPECT_EQ(sent["service_scope"], "internal");
  EXPECT_EQ(sent["health_check_type"], "none");
  EXPECT_EQ(sent["env"], json::object()) << "a file without [env] has an empty environment";
}

TEST_F(DeployCmd, VolumesAreLookedUpAndAskedAboutBeforeAnythingChanges) {
  // Both volumes exist on the platform, and v1 is attached elsewhere. That earns a warning but no
  // refusal, since the platform has the last word. The [network] table is there to show whether
  // the outbound list was touched too early.
  app_.write("vorn.toml", std::string(kShop) +
                              "[[volumes]]\nname = \"data\"\nmount = \"/data\"\n"
                              "[[volumes]]\nname = \"cache\"\nmount = \"/cache\"\n"
                              "[network]\nmode = \"deny\"\nrules = []\n");
  bin_.add("docker");
  fake_.on("GET", "/api/v1/projects/p1/volumes")
      .reply(200, R"([{"id": "v1", "name": "data", "status": "attached"}, {"id": "v2", "name": "cache"}])");

  // No console and no --yes: refused before the outbound list, the registry
  // or the engine are touched.
  auto refused = deploy();
  // The runner gives the command no terminal, and a volume deploy needs consent. It has to fail
  // instead of taking silence for a yes.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error: deploying an app with volumes attached needs confirmation and there is no terminal to ask on; "
            "run again with --yes\n");
  EXPECT_EQ(refused.out,
            "Warning: volume \"data\" is currently attached to another deployment; the API will enforce this.\n");
  EXPECT_TRUE(bin_.runs("docker").empty());
  // The test registers the outbound list's route below, after this check, so the refused run has
  // to end without asking for it.
  EXPECT_TRUE(fake_.requests("GET", kEgress).empty());

  fake_.on("GET", kEgress).reply(200, R"({"mode": "deny", "rules": []})");
  acceptDeploy();
  auto result = deploy({"-y", "--image", "img:1"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The file asks for "deny" with no rules and the platform already has that, so nothing is
  // replaced; no PUT route exists in this test.
  EXPECT_EQ(result.err, "Network: unchanged (deny, 0 rules).\n");
  // The file names volumes, the request needs ids. The pairs keep the order of the file: data
  // becomes v1, cache becomes v2.
  EXPECT_EQ(sentDeployment()["volumes"],
            json::parse(R"([{"volume_id": "v1", "mount_path": "/data"}, {"volume_id": "v2", "mount_path": "/cache"}])"));

  app_.write("vorn.toml", std::string(kShop) + "[[volumes]]\nname = \"logs\"\nmount = \"/logs\"\n");
  // Consent given with -y does not cover a volume that does not exist. The error comes before the
  // build and tells how to create it.
  auto missing = deploy({"-y"});
  EXPECT_EQ(missing.err,
            "Error: volume \"logs\" not found; create it first with: vornctl volumes create logs --size <gb> "
            "--project shop\n");
}

// At the volume question on a terminal, the interrupt key ends the deploy
// with the stop; only an answer that is no, or none, ends it with "Aborted."
// on a line of its own.
TEST_F(DeployCmd, AnInterruptAtTheVolumeQuestionEndsTheDeploy) {
  app_.write("vorn.toml", std::string(kShop) + "[[volumes]]\nname = \"data\"\nmount = \"/data\"\n");
  fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, R"([{"id": "v1", "name": "data"}])");
  // Ctrl-C is a stop, with status 1 and an error. Enter alone takes the default, no, and Ctrl-D
  // gives no answer at all; both are a choice not to deploy and end with status 0. Lines end in
  // \r\n because the terminal turns each newline into that pair.
  struct Case {
    const char* keys;
    int status;
    const char* ending;
  } cases[] = {
      {"\x03", 1, "\r\nError: context canceled\r\n"},
      {"\r", 0, "\r\nAborted.\r\n"},
      // Ctrl-D: the end of input, which the terminal does not echo.
      {"\x04", 0, "Continue? [y/N] \r\nAborted.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    // Runs under a real terminal, since the question is not asked without one. "env -i" clears the
    // test machine's environment, so the command sees the variables listed here and no others.
    testing::PtyProcess asked("/usr/bin/env",
                              {"-i", "-C", app_.path(), "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin",
                               "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t", VORNCTL_BINARY, "deploy", "--project",
                               "shop", "--image", "img:1"},
                              100, 24);
    // Keys typed before the question is up would test something else, so the test waits for the
    // prompt first.
    ASSERT_TRUE(asked.waitFor("Continue? [y/N] ")) << asked.output();
    asked.type(c.keys);
    EXPECT_EQ(asked.wait(), c.status) << asked.output();
    EXPECT_THAT(asked.output(), ::testing::EndsWith(c.ending));
  }
  EXPECT_TRUE(fake_.requests("POST", kDeploymentsPath).empty());
}

// Closing the terminal's window at the volume question is a stop: status 1
// and the stop's error, never "Aborted." with success, never an end by the
// hang-up signal. As the session's leader the deploy gets the hang-up signal
// while its read of the question sees the hang-up, whichever comes first;
// with the signal ignored only the read tells.
TEST_F(DeployCmd, AHangUpAtTheVolumeQuestionEndsTheDeploy) {
  app_.write("vorn.toml", std::string(kShop) + "[[volumes]]\nname = \"data\"\nmount = \"/data\"\n");
  fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, R"([{"id": "v1", "name": "data"}])");
  TempDir dir;
  const std::string err = dir.file("err");
  const std::string status = err + ".status";  // where the script below puts it
  // In the first script exec replaces the shell, so the deploy itself leads the session and its
  // status is what wait() returns. In the second the shell stays and ignores the hang-up, which
  // the deploy inherits, and writes the status to a file, because the shell's own status tells
  // nothing about it. $0 is the error file's path in both.
  struct Case {
    const char* name;
    const char* script;
    // The first case is a race between the signal and the read, so it is repeated five times to
    // give either one a chance to come first. With the signal ignored there is no race, and one
    // round is enough.
    int rounds;
  } cases[] = {
      {"the hang-up signal comes", "exec \"$@\" 2>\"$0\"", 5},
      {"the hang-up signal is ignored", "trap '' HUP; \"$@\" 2>\"$0\"; echo $? >\"$0.status\"", 1},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(fmt::format("{}, round {}", c.name, round));
      // A status file left by an earlier round would be read as this round's result.
      std::filesystem::remove(err);
      std::filesystem::remove(status);
      testing::PtyProcess asked("/bin/sh",
                                {"-c", c.script, err, "/usr/bin/env", "-i", "-C", app_.path(),
                                 "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin", "VORN_API_URL=" + fake_.url(),
                                 "VORN_TOKEN=t", VORNCTL_BINARY, "deploy", "--project", "shop", "--image", "img:1"},
                                100, 24);
      ASSERT_TRUE(asked.waitFor("Continue? [y/N] ")) << asked.output();
      asked.hangUp();
      std::optional<int> ended = asked.wait();
      ASSERT_TRUE(ended.has_value()) << "still waiting";
      // The file exists just in the second case, where it holds the deploy's status and takes the
      // place of the shell's.
      if (auto reported = files::readIfExists(status, 64)) ended = std::stoi(*reported);
      EXPECT_EQ(ended, 1) << "129 is an end by the hang-up signal";
      EXPECT_EQ(files::readIfExists(err, 1 << 16).value_or("no file"), "Error: context canceled\n");
    }
  }
  // Only the look-ups before the question.
  for (const auto& request : fake_.requests()) EXPECT_EQ(request.method, "GET") << request.path;
}

TEST_F(DeployCmd, OutboundListIsReplacedOnlyWhenItDiffers) {
  app_.write("vorn.toml", std::string(kShop) +
                              "[network]\nmode = \"allow\"\nrules = [\"a.example:443\", \"10.0.0.0/8/udp\"]\n");
  acceptDeploy();
  // The first list equals the file's, and the extra "addresses" field does not count as a
  // difference. Another order of the rules or another case of a letter does count and replaces the
  // list. Replacing a list that was in force brings a warning, as it affects the whole project;
  // replacing one that was off does not.
  struct Case {
    const char* current;
    std::string err;
  } cases[] = {
      {R"({"mode": "allow", "rules": [{"target": "a.example", "port": 443}, {"target": "10.0.0.0/8", "proto": "udp",
          "addresses": ["10.0.0.0/8"]}]})",
       "Network: unchanged (allow, 2 rules).\n"},
      {R"({"mode": "allow", "rules": [{"target": "10.0.0.0/8", "proto": "udp"}, {"target": "a.example", "port": 443}]})",
       "Warning: vorn.toml [network] replaces the outbound list of project \"shop\" (was allow, 2 rules); it "
       "applies to every app in the project.\nNetwork: allow, 2 rules.\n"},
      {R"({"mode": "allow", "rules": [{"target": "A.example", "port": 443}, {"target": "10.0.0.0/8", "proto": "udp"}]})",
       "Warning: vorn.toml [network] replaces the outbound list of project \"shop\" (was allow, 2 rules); it "
       "applies to every app in the project.\nNetwork: allow, 2 rules.\n"},
      {R"({"mode": "off", "rules": null})", "Network: allow, 2 rules.\n"},
  };
  auto& current = fake_.on("GET", kEgress);
  for (const auto& c : cases) current.reply(200, c.current);
  fake_.on("PUT", kEgress).reply(200, "{}");
  for (const auto& c : cases) {
    auto result = deploy({"--image", "img:1"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, c.err);
  }
  // Four deploys, three PUTs: the unchanged list is not sent again.
  EXPECT_EQ(fake_.requests("PUT", kEgress).size(), 3u);
  EXPECT_EQ(json::parse(fake_.lastRequest("PUT", kEgress).body), json::parse(R"({"mode": "allow", "rules": [
    {"target": "a.example", "port": 443}, {"target": "10.0.0.0/8", "proto": "udp"}]})"));
}

// A mistake in the file or the flags has to show before anything is looked up, built or changed,
// so no case may cause a request. The cases share one platform, and the check at the end covers
// them all.
TEST_F(DeployCmd, TheFileAndTheFlagsAreCheckedBeforeAnyRequest) {
  // Databases and jobs deploy as the app's name, a hyphen and their own. With the app "shop", a
  // database "db" and a job "db" would both become "shop-db".
  auto database = [](const std::string& name) { return "[[databases]]\nname = \"" + name + "\"\n"; };
  auto job = [](const std::string& name) {
    return "[[jobs]]\nname = \"" + name + "\"\nschedule = \"0 3 * * *\"\ncommand = \"./run\"\n";
  };
  // The large file is a "#", 1048576 characters and a newline, which makes 1048578 bytes, 2 over
  // the limit. In the last case the preview pr-1 of "shop" would name its database "shop-pr-1-db",
  // which is also what the database "pr-1-db" gets in production. Without that check a preview
  // could replace a production deployment.
  struct Case {
    std::string file;  // empty: no vorn.toml
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {"", {"--image", "img:1 --privileged"}, "Error: --image \"img:1 --privileged\" must not contain whitespace\n"},
      {"", {}, "Error: vorn.toml not found in current directory: open vorn.toml: no such file or directory\n"},
      {"[\x7f",
       {},
       "Error: parse vorn.toml: not valid TOML: a table header, key or value holds a character that cannot stand "
       "there\n"},
      {"[app]\nname = \"" + std::string(64, 'a') + "\"\n" + kHealth,
       {},
       "Error: vorn.toml: app name \"" + std::string(64, 'a') +
           "\" is invalid: must be 1–63 characters, lowercase letters/digits/hyphens only, and cannot start or end "
           "with a hyphen\n"},
      {"#" + std::string(1 << 20, 'x') + "\n",
       {},
       "Error: read vorn.toml: the file is 1048578 bytes, over the limit of 1048576 bytes (1 MiB) — a project file is "
       "a few kilobytes; check that this is the right file\n"},
      {kShop, {"--stage", "--preview", "pr-1"},
       "Error: --stage and --preview do not go together: a preview is a separate app already\n"},
      {kShop, {"--ttl", "7d"}, "Error: --ttl applies to a preview only (--preview NAME)\n"},
      {kShop, {"--preview", "pr-1", "--ttl", "soon"},
       "Error: --ttl \"soon\" is not a duration: use for example 90m, 72h or 7d\n"},
      {std::string(kMinimal) + "[env]\n\"1X\" = \"v\"\n",
       {},
       "Error: vorn.toml [env]: env key \"1X\" is invalid: must start with a letter or underscore and contain only "
       "letters, digits, and underscores\n"},
      {std::string(kMinimal) + "[labels]\n\"\" = \"v\"\n", {}, "Error: vorn.toml [labels]: label key cannot be empty\n"},
      {std::string(kMinimal) + "[network]\nmode = \"allow\"\nrules = [\"x:0\"]\n",
       {},
       "Error: vorn.toml [network]: \"x:0\": port must be 1 to 65535\n"},
      // Two deployments of one name: the later one would replace the earlier.
      {kShop + database("db") + job("db"),
       {},
       "Error: vorn.toml: database \"db\" and job \"db\" would both deploy as \"shop-db\"; rename one of them\n"},
      {kShop + database("db"),
       {"--preview", "db"},
       "Error: --preview \"db\": the preview would deploy as \"shop-db\", the deployment of database \"db\" in "
       "vorn.toml; choose another preview name\n"},
      {kShop + job("pr-1"),
       {"--preview", "pr-1"},
       "Error: --preview \"pr-1\": the preview would deploy as \"shop-pr-1\", the deployment of job \"pr-1\" in "
       "vorn.toml; choose another preview name\n"},
      {kShop + database("db") + database("pr-1-db"),
       {"--preview", "pr-1"},
       "Error: --preview \"pr-1\": the preview's database \"db\" would deploy as \"shop-pr-1-db\", the deployment of "
       "database \"pr-1-db\" in vorn.toml; choose another preview name\n"},
  };
  TempDir empty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // The app directory already holds a vorn.toml from the fixture, so a case without a file has
    // to run in a directory that is empty.
    if (c.file.empty()) {
      cli_.workingDir(empty.path());
    } else {
      cli_.workingDir(app_.path());
      app_.write("vorn.toml", c.file);
    }
    auto result = deploy(c.flags);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(DeployCmd, WarningsAndCustomDomainsGoWithTheRequest) {
  // The unknown key stands before the first table, where it belongs to no section, and the health
  // table is appended last so that the domain keys stay in [app]. Of the two domains just
  // example.com draws a warning, because a bare domain cannot be a CNAME; it is sent all the same.
  app_.write("vorn.toml", std::string("colour = \"blue\"\n[app]\nname = \"shop\"\n"
                                      "custom_domains = [\"shop.example.com\", \"example.com\"]\n"
                                      "verify_domains = true\n") +
                              kHealth);
  acceptDeploy();
  auto result = deploy({"--image", "img:1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "Warning: vorn.toml: \"colour\" is not a known vorn.toml key and is ignored\n"
            "Warning: example.com is a bare domain; it cannot be a CNAME to ingress.vorn.example.. Use a subdomain "
            "such as www.example.com.\n");
  auto sent = sentDeployment();
  // The domains travel as a single label joined by commas, in the order of the file.
  EXPECT_EQ(sent["labels"], json::parse(R"({"vorn-custom-domains": "shop.example.com,example.com"})"));
  EXPECT_EQ(sent["verify_domains"], true);
}

TEST_F(DeployCmd, DatabasesAndJobsGoWithTheRun) {
  app_.write("vorn.toml", std::string(kShop) + "[[databases]]\nname = \"db\"\nengine = \"postgres\"\n" +
                              "[[jobs]]\nname = \"cleanup\"\nschedule = \"0 3 * * *\"\ncommand = \"./cleanup\"\n");
  // The listing already contains shop-db, so the database is reported as existing and not created.
  // That leaves two POSTs for the whole run, and the two replies below go to the app first and the
  // job second.
  fake_.on("GET", kDeploymentsPath)
      .reply(200, R"([{"app_name": "shop-db", "status": "running", "labels": {"vorn-managed-db": "postgres"}}])");
  fake_.on("GET", "/api/v1/projects/p1/volumes").reply(200, "[]");
  fake_.on("POST", kDeploymentsPath).reply(201, kCreatedDeployment).reply(201, R"({"id": "j1"})");
  fake_.on("GET", kStatusPath).reply(200, kReady);
  auto result = deploy({"--image", "img:1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Database shop-db exists.\nDeploying to project"), std::string::npos) << result.out;
  EXPECT_TRUE(result.out.ends_with(" ready!\nURL: https://shop.vorn.example\nJob cleanup scheduled: 0 3 * * *\n"))
      << result.out;
  auto sent = fake_.requests("POST", kDeploymentsPath);
  ASSERT_EQ(sent.size(), 2u);
  // The app receives a reference to the secret SHOP_DB_URL, not the address itself, which would
  // expose the database password in the deployment's settings.
  EXPECT_EQ(json::parse(sent[0].body)["env"]["DATABASE_URL"], "secret:SHOP_DB_URL");
  // The job is sent after the app is ready, as a deployment of its own under the app's name and
  // the job's.
  EXPECT_EQ(json::parse(sent[1].body)["app_name"], "shop-cleanup");
}

// In a log or a pipe, each progress line shows while the request that
// follows it runs: the deployment's, and each job's after the one before.
TEST_F(DeployCmd, ProgressLinesShowBeforeTheRequestsTheyAnnounce) {
  app_.write("vorn.toml", std::string(kShop) +
                              "[[jobs]]\nname = \"cleanup\"\nschedule = \"0 3 * * *\"\ncommand = \"./cleanup\"\n"
                              "[[jobs]]\nname = \"report\"\nschedule = \"0 4 * * *\"\ncommand = \"./report\"\n");
  // The three replies are used in order: a held one for the app, an immediate one for "cleanup"
  // and a held one for "report". While a reply is held the command is stuck in that request, so
  // any line seen then must have been flushed before it.
  testing::Route& created = fake_.on("POST", kDeploymentsPath);
  testing::Stream& deployment = created.stream(201, "application/json");
  created.reply(201, R"({"id": "j1"})");
  testing::Stream& secondJob = created.stream(201, "application/json");
  fake_.on("GET", kStatusPath).reply(200, kReady);
  auto deploy = cli_.start({"deploy", "--project", "shop", "--image", "img:1"});

  // Once the request has arrived the announcement has to be readable already. Output kept in a
  // buffer until the end would not show up here, as the reply is not sent until the check is done.
  ASSERT_TRUE(deployment.waitUntilOpened()) << deploy->err();
  EXPECT_TRUE(deploy->waitForOutput("Deploying to project \"shop\" (ID: p1)...\n")) << deploy->out();
  deployment.write(kCreatedDeployment);
  deployment.finish();

  // The second hold proves the same for the jobs: cleanup's line must be out while report's
  // request is still open.
  ASSERT_TRUE(secondJob.waitUntilOpened()) << deploy->err();
  EXPECT_TRUE(deploy->waitForOutput(" ready!\nURL: https://shop.vorn.example\nJob cleanup scheduled: 0 3 * * *\n"))
      << deploy->out();
  secondJob.write(R"({"id": "j2"})");
  secondJob.finish();
  EXPECT_EQ(deploy->wait(), 0) << deploy->err();
  EXPECT_TRUE(deploy->out().ends_with("Job report scheduled: 0 4 * * *\n")) << deploy->out();
}

TEST_F(DeployCmd, AFailedLookForOldJobsLeavesTheDeployDoneAndSaysSo) {
  acceptDeploy();
  // Replaces the fixture's empty listing with a failure. The listing is read after the app is
  // ready, so the deploy itself is done, and failing the run would wrongly suggest that it was
  // not.
  fake_.on("GET", kDeploymentsPath).reply(503, R"({"error": "try later"})");
  auto result = deploy({"--image", "img:1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with(" ready!\nURL: https://shop.vorn.example\n")) << result.out;
  EXPECT_EQ(result.err,
            "Warning: could not check for scheduled jobs to remove: list deployments: try later; deploy again to "
            "remove them\n");
}

// A stop is no failed listing: it ends the deploy, and nothing warns.
TEST_F(DeployCmd, AnInterruptWhileOldJobsAreLookedForEndsTheDeploy) {
  acceptDeploy();
  // Leaves the listing open without an answer, which makes sure that the interrupt arrives during
  // this request and not before or after it.
  testing::Stream& held = fake_.on("GET", kDeploymentsPath).stream(200, "application/json");
  auto deploy = cli_.start({"deploy", "--project", "shop", "--image", "img:1"});
  ASSERT_TRUE(held.waitUntilOpened()) << deploy->err();
  deploy->signal(SIGINT);
  EXPECT_EQ(deploy->wait(), 1);
  // The same failed step as in the test above, but the cause is the stop, so it is reported as an
  // error with status 1 and not as a warning. The app stays deployed and its URL has been printed.
  EXPECT_EQ(deploy->err(), "Error: list deployments: request GET " + kDeploymentsPath + ": context canceled\n");
  EXPECT_TRUE(deploy->out().ends_with(" ready!\nURL: https://shop.vorn.example\n")) << deploy->out();
}

// Closing a terminal sends two hang-ups, the second right after the first
// was taken: the deploy still ends through its error path.
TEST_F(DeployCmd, TwoHangUpsBackToBackEndTheWaitThroughItsErrorPath) {
  fake_.on("POST", kDeploymentsPath).reply(201, kCreatedDeployment);
  // The status stays at pending, so the wait cannot end by itself and the signals are what ends
  // it. The route is optional since a round may be stopped before its first status request.
  fake_.on("GET", kStatusPath).reply(200, R"({"nomad_status": "pending"})").optional();
  // The second signal lands on a different step of the stop each time.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto deploy = cli_.start({"deploy", "--project", "shop", "--image", "img:1"});
    ASSERT_TRUE(deploy->waitForOutput("Waiting for VM to start and become healthy")) << deploy->err();
    // The second signal must not be sent before the first has been taken: two pending signals of
    // the same kind merge into one, and the test would then check a single hang-up.
    ASSERT_TRUE(deploy->signalTaken(SIGHUP));
    deploy->signal(SIGHUP);
    EXPECT_EQ(deploy->wait(), 1) << "ended by the signal";
    // A process killed by the second signal would leave standard error empty, so this line proves
    // that the error path ran to its end.
    EXPECT_EQ(deploy->err(), "Error: context canceled\n");
  }
}

TEST_F(DeployCmd, APreviewIsTheAppUnderAnotherName) {
  fake_.on("POST", kDeploymentsPath).reply(201, R"({"id": "d2", "app_name": "shop-pr-1"})");
  // The wait has to ask about shop-pr-1. The fixture's usual status path belongs to the production
  // app, which a preview leaves alone.
  fake_.on("GET", "/api/v1/projects/p1/deployments/shop-pr-1/status").reply(200, kReady);
  long long before = unixNow();
  auto result = deploy({"--image", "img:1", "--preview", "pr-1", "--ttl", "7d"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("Preview: stops automatically at "), std::string::npos) << result.err;
  json sent = sentDeployment();
  EXPECT_EQ(sent["app_name"], "shop-pr-1");
  EXPECT_EQ(sent["labels"]["vorn-preview"], "true");
  long long expires = std::stoll(sent["labels"]["vorn-expires-at"].get<std::string>());
  // 7d is 7 * 86400 = 604800 seconds, counted from some moment during the run. The time before the
  // run gives the lower bound and a fresh reading the upper one.
  EXPECT_GE(expires, before + 7 * 86400);
  EXPECT_LE(expires, unixNow() + 7 * 86400);
}

TEST_F(DeployCmd, AnInterruptStopsTheEngineAndNamesTheStep) {
  // An engine ended by SIGTERM usually reports 143, which is 128 + 15, while some clean up and
  // report 0. With 0 the step looks like a success, so the deploy has to remember the stop itself
  // or it would go on to the next step.
  struct Case {
    int signal;
    const char* step;
    int exitOnTerm;
    std::vector<std::string> runs;
  } cases[] = {
      {SIGTERM, "build", 143, {"build"}},
      // The engine is in no group the terminal's hang-up reaches.
      {SIGHUP, "build", 143, {"build"}},
      // The password leaves the engine after an interrupted push too.
      {SIGINT, "push", 143, {"build", "login", "push", "logout"}},
      // An engine that takes its stop for a success stops the deploy all the same.
      {SIGTERM, "build", 0, {"build"}},
      {SIGINT, "push", 0, {"build", "login", "push", "logout"}},
  };
  // The build cases end before the login and do not ask for credentials, hence optional.
  fake_.on("POST", kCredentials).reply(200, R"({"username": "u", "password": "p"})").optional();
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}, exit status {}", ::strsignal(c.signal), c.exitOnTerm));
    FakePrograms bin;
    TempDir engine;
    // The engine's clean-up reads from this pipe and blocks there, which lets the test decide when
    // the engine may finish.
    ASSERT_EQ(::mkfifo(engine.file("release").c_str(), 0600), 0);
    // The engine step waits for its end. On SIGTERM it notes the signal and
    // cleans up until the test lets it finish; a helper of its that ignores
    // SIGTERM must not outlive it.
    bin.add("docker", fmt::format(R"([ "$1" = {1} ] && {{
  trap 'echo TERM >> "{0}/signals"; read go < "{0}/release"; echo finished >> "{0}/signals"; exit {2}' TERM
  (trap '' TERM; exec /bin/sleep 300) &
  echo $$ > "{0}/pid.part" && /bin/mv "{0}/pid.part" "{0}/pid"
  wait
}})",
                                  engine.path(), c.step, c.exitOnTerm));
    cli_.env("PATH", bin.path());
    auto deploy = cli_.start({"deploy", "--project", "shop"});

    // The script writes its process number to another name and then renames the file, so once
    // "pid" exists its content is complete.
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(engine.file("pid")); })) << deploy->err();
    // The number is the script's own and, as the next check proves, also that of its process
    // group. The later look for leftovers and the final kill both go by the group.
    pid_t group = std::stoi(engine.read("pid"));
    EXPECT_EQ(::getpgid(group), group) << "the engine runs in a process group of its own";
    deploy->signal(c.signal);
    auto signals = [&] {
      return std::filesystem::exists(engine.file("signals")) ? engine.read("signals") : std::string();
    };
    // Whichever signal vornctl received, the engine gets SIGTERM, which it can catch. The script
    // sits in "wait" with its helper in the background, because a shell runs a trap at once there
    // but delays it behind a foreground program.
    ASSERT_TRUE(testing::eventually([&] { return signals() == "TERM\n"; })) << signals();
    // Still running: let it finish its clean-up.
    int release = -1;
    // Opening a pipe for writing without blocking fails while no one reads from it. Success
    // therefore proves that the engine is still alive in its clean-up, and a killed engine makes
    // the test fail here instead of hanging.
    ASSERT_TRUE(testing::eventually([&] {
      release = ::open(engine.file("release").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      return release >= 0;
    })) << "the engine was killed before it could finish";
    EXPECT_EQ(::write(release, "go\n", 3), 3);
    ::close(release);

    // The helper ignores SIGTERM and would sleep for 300 seconds, so the group empties in time
    // just when vornctl also ends what remains after the engine is gone.
    EXPECT_TRUE(testing::eventually([&] { return testing::runningInGroup(group).empty(); }))
        << "left running: " << ::testing::PrintToString(testing::runningInGroup(group));
    // When the check failed: the helper holds vornctl's output open.
    ::kill(-group, SIGKILL);
    EXPECT_EQ(deploy->wait(), 1) << "ended through its error path, not by the signal";
    // The word "finished" is written after the pipe was read, so it is missing if the engine was
    // cut short during its clean-up.
    EXPECT_EQ(signals(), "TERM\nfinished\n");
    EXPECT_THAT(deploy->err(), ::testing::EndsWith(fmt::format("Error: docker {}: context canceled\n", c.step)));
    // After an interrupted push the logout still has to run, so the stop that ended the push must
    // not keep that last step from starting.
    EXPECT_EQ(subcommands(bin.runs("docker")), c.runs);
    // No deployment may follow a stopped build or push, not even when the engine reported success.
    EXPECT_THAT(deploy->out(), ::testing::Not(::testing::HasSubstr("Deploying to project")));
  }
}

}  // namespace
}  // namespace vorn::cmd
