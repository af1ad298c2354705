/*
 * Tests how the env commands read, change and print an app's variables. A change is a read
 * followed by a write: the project list and the deployment are fetched, the arguments are applied
 * to the stored variables, and the complete result is posted. The tables therefore pair a stored
 * environment with arguments, and expect either a posted body or an error with a request count.
 * Each case builds its own EnvPlatform, so routes and recorded requests do not carry over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliRunner;
using testing::FakePlatform;

const std::string kDeploymentPath = "/api/v1/projects/p1/deployments/web";
// Built from the constant above, which must stay first: globals in one source file are initialised
// in the order they are written.
const std::string kEnvPath = kDeploymentPath + "/env";

// The platform of one case: project "shop" with the app "web" whose
// environment is given (null: the record has none).
struct EnvPlatform {
  // Both routes are optional because a case refused on its arguments calls neither of them.
  explicit EnvPlatform(const json& env) {
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    fake.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
    json deployment = {{"app_name", "web"}, {"status", "running"}};
    if (!env.is_null()) deployment["env"] = env;
    fake.on("GET", kDeploymentPath).reply(200, deployment.dump()).optional();
  }

  // Wraps the words on both sides: {"list", "web"} runs as deployments env list web --project
  // shop.
  testing::CliResult env(std::vector<std::string> args) {
    args.insert(args.begin(), {"deployments", "env"});
    args.insert(args.end(), {"--project", "shop"});
    return cli.run(args);
  }

  FakePlatform fake;
  CliRunner cli;
};

TEST(EnvChange, SendsTheWholeResultingEnvironment) {
  // In the first row A goes from 0 to 2, since the later of two assignments wins, and the
  // untouched KEEP is sent along. In the second, "B=b=c" splits at its first equals sign, giving
  // b=c, and "A=" stores an empty value instead of removing A.
  struct Case {
    json before;
    std::vector<std::string> args;
    json sent;
  } cases[] = {
      {{{"A", "0"}, {"KEEP", "x"}}, {"set", "web", "A=1", "A=2"}, {{"A", "2"}, {"KEEP", "x"}}},
      {{{"KEEP", "x"}}, {"set", "web", "A=", "B=b=c"}, {{"A", ""}, {"B", "b=c"}, {"KEEP", "x"}}},
      {nullptr, {"set", "web", "DB_PASSWORD=secret:DB_PASSWORD"}, {{"DB_PASSWORD", "secret:DB_PASSWORD"}}},
      {{{"A", "1"}, {"B", "2"}, {"C", "3"}}, {"unset", "web", "C", "A"}, {{"B", "2"}}},
      // Removing the variable that no name check would pass lets the change through.
      {{{"bad-key", "1"}, {"A", "1"}}, {"unset", "web", "bad-key"}, {{"A", "1"}}},
      // The last variable gone: an empty object, never null.
      {{{"KEEP", "x"}}, {"unset", "web", "KEEP"}, json::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.args).dump());
    EnvPlatform platform(c.before);
    platform.fake.on("POST", kEnvPath).reply(202);
    auto r = platform.env(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The count covers the whole resulting environment, not the variables changed: the first row
    // alters only A but reports 2.
    EXPECT_EQ(r.out, "Environment of \"web\" updated (" + std::to_string(c.sent.size()) +
                         " variable(s)); it is being redeployed.\n");
    EXPECT_EQ(json::parse(platform.fake.lastRequest("POST", kEnvPath).body), json({{"env", c.sent}}));
  }
}

TEST(EnvChange, SendsNothingWhenTheChangeCannotStand) {
  // One stored "***" blocks every change tried here, even unsetting the unmasked B, because the
  // post carries all variables and would send the stars as a value.
  const std::string masked =
      "Error: web was deployed before its variables were kept as set, so their values cannot be read back; "
      "redeploy it once with vornctl deploy and try again\n";
  // Names are checked on the resulting environment, so a stored bad-key stops an unrelated change
  // to A as well.
  const std::string badKey = "Error: env key \"bad-key\" is invalid: must start with a letter or underscore and "
                             "contain only letters, digits, and underscores\n";
  struct Case {
    json before;
    std::vector<std::string> args;
    std::string err;
    // 0 means the arguments alone were refused; 2 is the project list plus the deployment, which
    // leaves no room for a post. Unsetting A twice gets as far as 2 because the second removal
    // finds A already gone.
    size_t requests;  // the reads before the refusal
  } cases[] = {
      {{{"A", "1"}}, {"set", "web", "=x"}, "Error: \"=x\" is not KEY=VALUE\n", 0},
      {{{"A", "1"}}, {"set", "web", "B=1", "LOG_LEVEL"}, "Error: \"LOG_LEVEL\" is not KEY=VALUE\n", 0},
      {{{"A", "***"}, {"B", "1"}}, {"set", "web", "C=1"}, masked, 2},
      {{{"A", "***"}, {"B", "1"}}, {"unset", "web", "B"}, masked, 2},
      {{{"A", "1"}}, {"unset", "web", "MISSING"}, "Error: web has no variable \"MISSING\"\n", 2},
      {{{"A", "1"}, {"B", "2"}}, {"unset", "web", "A", "A"}, "Error: web has no variable \"A\"\n", 2},
      {{{"bad-key", "1"}}, {"set", "web", "A=1"}, badKey, 2},
      {{{"bad-key", "1"}, {"A", "1"}}, {"unset", "web", "A"}, badKey, 2},
      {nullptr, {"set", "web", "bad-key=1"}, badKey, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.args).dump());
    EnvPlatform platform(c.before);
    auto r = platform.env(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(platform.fake.requests().size(), c.requests);
  }
}

TEST(EnvList, PrintsTheVariablesInByteOrderAsStored) {
  // Byte order puts capitals before the underscore and the underscore before small letters, hence
  // B, CTRL, M, _x, b. Unlike a change, listing accepts a masked value and prints it as it is.
  EnvPlatform platform(json{{"b", "1"}, {"B", "2"}, {"_x", "secret:K"}, {"M", "***"}, {"CTRL", "a\x1b[2Jb"}});
  auto r = platform.env({"list", "web"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "B=2\nCTRL=a\\x1b[2Jb\nM=***\n_x=secret:K\nb=1\n");

  for (const json& none : {json(nullptr), json::object()}) {
    EnvPlatform empty(none);
    auto listed = empty.env({"list", "web"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "web has no environment variables.\n");
  }
}

TEST(Env, PlatformFailuresNameTheStep) {
  for (const auto& args : {std::vector<std::string>{"list", "web"}, {"set", "web", "A=1"}}) {
    EnvPlatform platform(nullptr);
    // Registered after the constructor's 200 reply for the same path, and expected to take its
    // place. Both list and set start with this read, so they share one error text.
    platform.fake.on("GET", kDeploymentPath).reply(404, R"({"error": "deployment not found"})");
    EXPECT_EQ(platform.env(args).err, "Error: get deployment: deployment not found\n");
  }
  EnvPlatform platform(json{{"A", "1"}});
  platform.fake.on("POST", kEnvPath).reply(409, R"({"error": "a deploy is running"})");
  EXPECT_EQ(platform.env({"set", "web", "A=2"}).err, "Error: set environment: a deploy is running\n");
}

}  // namespace
}  // namespace vorn::cmd
