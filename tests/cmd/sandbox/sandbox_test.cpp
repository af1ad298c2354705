/*
 * Checks the sandbox command group, above all create and list, by running vornctl against a fake
 * platform. Sandboxes share the deployments path with apps and databases, so create has to mark
 * its request with a kind and list has to pick by kind. Tests queue replies for that path, run the
 * commands through the fixture and compare the printed text and, for create, the body that was
 * sent.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::ordered_json;


class SandboxCmd : public testing::SignedInCommandTest {
 protected:
  // Optional, because completion and a name or key that is refused early may end a run without a
  // project lookup.
  SandboxCmd() { serveProjects().optional(); }

  // The project is a separate argument because it is added last; a case can pass an unknown one to
  // make the lookup fail.
  testing::CliResult run(std::vector<std::string> args, const std::string& project = "shop") {
    args.insert(args.begin(), "sandbox");
    args.insert(args.end(), {"--project", project});
    return cli_.run(args);
  }
};

TEST_F(SandboxCmd, StandsAfterConsoleAndAttachesItsChildrenInOrder) {
  auto root = cli_.run({"__completeNoDesc", ""});
  // The line breaks on both sides make this match whole lines, so sandbox has to follow console
  // directly.
  EXPECT_NE(root.out.find("\nconsole\nsandbox\n"), std::string::npos) << root.out;
  auto group = cli_.run({"__completeNoDesc", "sandbox", ""});
  // The empty last word matches each child, so this is the whole group in the order shown; a new
  // subcommand has to be added here at its place.
  EXPECT_EQ(group.out, "create\nlist\nstart\nstop\ndelete\nreset\nconsole\nexec\n:4\n");
}

TEST_F(SandboxCmd, CreateSendsTheKindFirstAndOnlyWhatWasGiven) {
  fake_.on("POST", kDeploymentsPath).reply(201, R"({"id": "d1", "app_name": "dev", "status": "creating"})");
  // The first row shows that sizes and env are left out when not given, rather than sent as zero
  // or empty. In the second, DB_URL, API_KEY, DB_URL become two entries sorted by key, each of
  // which refers to the secret by name and does not hold its value.
  struct Case {
    std::vector<std::string> flags;
    std::string body;
  } cases[] = {
      {{}, R"({"kind": "sandbox", "app_name": "dev"})"},
      {{"--cpu", "2", "--memory", "4096", "--disk", "40", "--secret", "DB_URL", "--secret", "API_KEY", "--secret",
        "DB_URL"},
       R"({"kind": "sandbox", "app_name": "dev", "cpu": 2, "memory_mb": 4096, "disk_gb": 40,
           "env": {"API_KEY": "secret:API_KEY", "DB_URL": "secret:DB_URL"}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::vector<std::string> args = {"create", "dev"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Sandbox \"dev\" created. Open it with: vornctl sandbox console dev --project shop\n");
    // Key order counts: the kind comes first.
    EXPECT_EQ(ordered_json::parse(fake_.lastRequest("POST", kDeploymentsPath).body).dump(),
              ordered_json::parse(c.body).dump());
  }
}

TEST_F(SandboxCmd, CreateChecksNameThenSecretsThenProjectBeforeSending) {
  const std::string badName =
      "Error: app name \"Dev\" is invalid: must be 1–63 characters, lowercase letters/digits/hyphens only, and "
      "cannot start or end with a hyphen\n";
  const std::string badKey =
      "Error: env key \"1KEY\" is invalid: must start with a letter or underscore and contain only letters, "
      "digits, and underscores\n";
  // The second row has both a bad name and a bad key and must report the name. In the third, a
  // valid key in front does not keep the bad one from being found.
  struct Case {
    std::vector<std::string> args;
    std::string project;
    std::string err;
  } cases[] = {
      {{"create", "Dev"}, "shop", badName},
      {{"create", "Dev", "--secret", "1KEY"}, "shop", badName},
      {{"create", "dev", "--secret", "OK", "--secret", "1KEY"}, "shop", badKey},
      // A comma does not split a key.
      {{"create", "dev", "--secret", "A,B"}, "shop",
       "Error: env key \"A,B\" is invalid: must start with a letter or underscore and contain only letters, "
       "digits, and underscores\n"},
      {{"create", "dev"}, "nope",
       "Error: project \"nope\" not found — create it first with: vornctl projects create nope\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args, c.project);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The last row gets as far as the project lookup, but still no deployment is created.
  EXPECT_TRUE(fake_.requests("POST", kDeploymentsPath).empty());
}

TEST_F(SandboxCmd, CreateFailuresGetTheHintsOfDeploy) {
  // Replies are used up in order, one for each request, so the three runs below have to stay in
  // this order. The first two get a hint on what to do next, while the 500 shows only the step and
  // the platform's message.
  fake_.on("POST", kDeploymentsPath)
      .reply(403, R"({"error": "VM cap reached"})")
      .reply(402, R"({"error": "balance exhausted"})")
      .reply(500, R"({"error": "no capacity"})");
  EXPECT_EQ(run({"create", "dev"}).err,
            "Error: VM cap reached; stop or delete an existing deployment first with: vornctl deployments list "
            "--project shop\n");
  EXPECT_EQ(run({"create", "dev"}).err,
            "Error: balance exhausted; check your balance with: vornctl balance, then: vornctl balance topup "
            "<amount>\n");
  EXPECT_EQ(run({"create", "dev"}).err, "Error: create deployment: no capacity\n");
}

TEST_F(SandboxCmd, ListShowsOnlySandboxesInThePlatformsOrder) {
  // The first reply holds the cases for the filter: web has no kind, and shop-db has "Sandbox"
  // with a capital letter, which does not match. That zeta stays ahead of alpha shows that names
  // are not sorted, and the times are printed as received, offset included.
  fake_.on("GET", kDeploymentsPath)
      .reply(200, R"([
          {"app_name": "zeta", "kind": "sandbox", "status": "running", "cpu": 2, "memory_mb": 4096,
           "created_at": "2026-01-02T03:04:05Z"},
          {"app_name": "web", "status": "running", "cpu": 1, "memory_mb": 512, "created_at": "2026-01-01T00:00:00Z"},
          {"app_name": "alpha", "kind": "sandbox", "status": "stopped", "cpu": 1, "memory_mb": 2048,
           "created_at": "2025-12-31T23:00:00+01:00"},
          {"app_name": "shop-db", "kind": "Sandbox", "status": "running", "cpu": 1, "memory_mb": 256,
           "created_at": "2026-01-01T00:00:00Z"}])")
      .reply(200, R"([{"app_name": "web", "status": "running"}])")
      .reply(200, "null")
      .reply(500, R"({"error": "scheduler down"})");
  auto listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "NAME   STATUS   CPU  MEM(MB)  CREATED\n"
            "zeta   running  2    4096     2026-01-02T03:04:05Z\n"
            "alpha  stopped  1    2048     2025-12-31T23:00:00+01:00\n");
  // This run gets a list with only an app in it and the next one null in place of a list; both
  // mean that there are no sandboxes.
  EXPECT_EQ(run({"list"}).out, "No sandboxes in this project.\n");
  EXPECT_EQ(run({"list"}).out, "No sandboxes in this project.\n");
  auto failed = run({"list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list sandboxes: scheduler down\n");
}

}  // namespace
}  // namespace vorn::cmd
