/*
 * Drives the creation of access tokens against a fake platform: which flags are refused before any
 * request, what JSON body is posted, and how the reply is printed. Replies to the POST are built
 * by created(), which puts kSecret in them, and are queued where successive runs need different
 * ones. The token text may appear on standard output but not in errors, logs or saved files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

// The expected outputs below spell this value out, so a change here must be made there as well.
constexpr const char* kSecret = "vorn_pat_s3cr3t0123456789";

// The argument is raw JSON text put right before the closing brace. It must be empty or begin with
// a comma, as in , "project_id": "p1", or the reply does not parse.
std::string created(const std::string& fields) {
  return R"({"id": "t1", "name": "ci", "scope": "deploy", "token": ")" + std::string(kSecret) +
         R"(", "created_at": "2026-12-14T08:00:00Z")" + fields + "}";
}

class TokensCreate : public testing::SignedInCommandTest {
 protected:
  testing::CliResult create(std::vector<std::string> args) {
    args.insert(args.begin(), {"tokens", "create"});
    return cli_.run(args);
  }
};

// Rows that break two rules fix the order of the checks. Scope "write" with 5000 days reports the
// scope; an agent with scope all and 40 days reports the scope before the lifetime; an agent with
// 31 days and an unknown project reports the lifetime. 3651 and 31 are each one past their limit.
TEST_F(TokensCreate, RefusesBadFlagsInOrderBeforeAnyRequest) {
  serveProjects().optional();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--name", "x", "--scope", "ALL"}, "Error: --scope must be deploy, read or all\n"},
      {{"--name", "x", "--scope", "write", "--expires", "5000"}, "Error: --scope must be deploy, read or all\n"},
      {{"--name", "x", "--expires", "3651"},
       "Error: --expires must be between 1 and 3650 days, or 0 for no end date\n"},
      {{"--name", "x", "--expires=-1"}, "Error: --expires must be between 1 and 3650 days, or 0 for no end date\n"},
      {{"--name", "x", "--agent", "a", "--scope", "all", "--expires", "40"},
       "Error: an agent token cannot have scope all: use --scope read or deploy\n"},
      {{"--name", "x", "--agent", "a", "--expires", "31", "--project", "nope"},
       "Error: an agent token lives at most 30 days\n"},
      {{"--scope", "read"}, "Error: required flag(s) \"name\" not set\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    auto r = create(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fake_.requests().empty());

  // Whether a project exists can only be learned from the platform, so this refusal comes after a
  // request, but still before the POST.
  auto unknown = create({"--name", "x", "--project", "nope"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "Error: project \"nope\" not found — create it first with: vornctl projects create nope\n");
  EXPECT_TRUE(fake_.requests("POST", kTokensPath).empty()) << "no token for a project that does not exist";
}

// Comparing whole bodies makes an unrequested key fail the test. The scope is sent even when not
// given, as deploy, while --expires 0 leaves expires_in_days out. A project is typed by name and
// sent by id: shop becomes p1. 3650 and 30 days are the highest values accepted without and with
// an agent.
TEST_F(TokensCreate, SendsOnlyTheOptionsGiven) {
  serveProjects().optional();
  fake_.on("POST", kTokensPath).reply(201, created(""));
  struct Case {
    std::vector<std::string> args;
    json body;
  } cases[] = {
      {{"--name", "ci"}, {{"name", "ci"}, {"scope", "deploy"}}},
      {{"--name", "ci", "--expires", "0", "--scope", "all"}, {{"name", "ci"}, {"scope", "all"}}},
      {{"--name", "ci", "--expires", "3650", "--project", "shop"},
       {{"name", "ci"}, {"scope", "deploy"}, {"expires_in_days", 3650}, {"project_id", "p1"}}},
      {{"--name", "claude", "--agent", "claude-code", "--scope", "read"},
       {{"name", "claude"}, {"scope", "read"}, {"agent", "claude-code"}}},
      {{"--name", "claude", "--agent", "claude-code", "--expires", "30"},
       {{"name", "claude"}, {"scope", "deploy"}, {"expires_in_days", 30}, {"agent", "claude-code"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    auto r = create(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(json::parse(fake_.lastRequest("POST", kTokensPath).body), c.body);
  }
}

TEST_F(TokensCreate, PrintsTheTokenOnceAndOnlyOnStandardOutput) {
  serveProjects();
  // The first reply fills in each optional field and the second has them null. A null project or
  // agent drops its line, while a null end date prints as "never".
  fake_.on("POST", kTokensPath)
      .reply(201, created(R"(, "expires_at": "2027-01-31T10:00:00Z", "project_id": "p1", "agent": "claude-code")"))
      .reply(201, created(R"(, "expires_at": null, "project_id": null, "agent": null)"));
  // The log is placed under the test's home so that the scan at the end of the test reads it too.
  std::string logFile = cli_.home().file("vornctl.log");
  cli_.env("LOG_FILE", logFile);

  auto agent = create({"--name", "ci", "--agent", "claude-code", "--project", "shop"});
  EXPECT_EQ(agent.status, 0) << agent.err;
  // The end date is the timestamp cut to its day, and the project is shown by name although the
  // reply holds only its id.
  EXPECT_EQ(agent.out,
            "Token successfully created!\n"
            "ID:      t1\n"
            "Name:    ci\n"
            "Scope:   deploy\n"
            "Agent:   claude-code (revoke all of its tokens: vornctl tokens revoke-agent claude-code)\n"
            "Project: shop (this token reaches no other project)\n"
            "Expires: 2027-01-31\n"
            "\n"
            "IMPORTANT: Copy this token now. It will not be shown again.\n"
            "Token: vorn_pat_s3cr3t0123456789\n");
  EXPECT_EQ(agent.err, "");

  auto plain = create({"--name", "ci"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out,
            "Token successfully created!\n"
            "ID:      t1\n"
            "Name:    ci\n"
            "Scope:   deploy\n"
            "Expires: never\n"
            "\n"
            "IMPORTANT: Copy this token now. It will not be shown again.\n"
            "Token: vorn_pat_s3cr3t0123456789\n");
  EXPECT_EQ(plain.err, "");

  // Nothing the runs left behind holds the token: no log, no saved file.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cli_.home().path())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path());
    // Streaming an empty file sets the fail bit on the target, so each file gets a new stream; a
    // shared one would take in nothing after that.
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str().find(kSecret), std::string::npos) << entry.path();
  }
}

TEST_F(TokensCreate, TheWorkspaceProjectHoldsTheTokenUnlessProjectIsEmpty) {
  // The current workspace names a project, which is used when --project is absent. An explicit
  // empty --project overrides it and leaves the token unbound.
  cli_.home().write(".config/vornctl/workspaces.json",
                    R"({"current": "acme", "workspaces": {"acme": {"project": "shop"}}})");
  serveProjects();
  fake_.on("POST", kTokensPath).reply(201, created(R"(, "project_id": "p1")")).reply(201, created(""));

  auto held = create({"--name", "ci"});
  EXPECT_EQ(held.status, 0) << held.err;
  EXPECT_NE(held.out.find("Project: shop (this token reaches no other project)\n"), std::string::npos) << held.out;
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kTokensPath).body)["project_id"], "p1");

  auto unbound = create({"--name", "ci", "--project", ""});
  EXPECT_EQ(unbound.status, 0) << unbound.err;
  EXPECT_EQ(unbound.out.find("Project:"), std::string::npos) << unbound.out;
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", kTokensPath).body), json({{"name", "ci"}, {"scope", "deploy"}}));
  // The one lookup belongs to the first run; with an empty project there is no name to resolve.
  EXPECT_EQ(fake_.requests("GET", "/api/v1/projects").size(), 1u);
}

// The platform's text follows the name of the failed step, and standard output stays empty, so a
// script capturing it gets no partial result.
TEST_F(TokensCreate, APlatformRefusalIsPrefixed) {
  fake_.on("POST", kTokensPath).reply(403, R"({"error": "agent tokens cannot create tokens"})");
  auto r = create({"--name", "ci"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: create token: agent tokens cannot create tokens\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace vorn::cmd
