/*
 * Checks the listing, deletion and per-agent revocation of access tokens against a fake platform.
 * A listing with entries takes two requests, one for the tokens and one for the projects that turn
 * project ids into names; only a failure of the first is an error. Deletion and revocation put
 * their argument into the request path, so the exact escaped path is part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/platform_paths.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {


// Unbound and used; bound to shop; bound to a project since deleted, expired
// and never used; an agent's token of shop with a name that tries to add a row.
constexpr const char* kTokenList = R"([
  {"id": "t1", "name": "ci", "scope": "deploy", "created_at": "2026-01-01T00:00:00Z",
   "last_used_at": "yesterday", "expires_at": null, "expired": false, "project_id": null, "agent": null},
  {"id": "t2", "name": "web", "scope": "read", "created_at": "2026-01-01T00:00:00Z",
   "expires_at": "2027-01-31T10:00:00Z", "expired": false, "project_id": "p1", "agent": null},
  {"id": "t3", "name": "old", "scope": "deploy", "created_at": "2026-01-01T00:00:00Z", "last_used_at": "",
   "expires_at": "2026-02-01T00:00:00Z", "expired": true, "project_id": "p9", "agent": null},
  {"id": "t4", "name": "bot\nt9", "scope": "read", "created_at": "2026-01-01T00:00:00Z",
   "last_used_at": "2026-12-14T08:00:00Z", "expires_at": "", "expired": false, "project_id": "p1",
   "agent": "claude-code"}
])";

class TokensCmd : public testing::SignedInCommandTest {
 protected:
  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "tokens");
    return cli_.run(args);
  }
};

// A null project prints as "all", p1 as its name, and p9, which the project list lacks, as
// "(deleted)". The expired flag takes the place of the date for t3. A null or empty end date, and
// a missing or empty last use, print as "never"; other last-use text, such as "yesterday", passes
// through unchanged. The line feed in t4's name is shown as \n, so it cannot start a row of its
// own.
TEST_F(TokensCmd, ListNamesEachTokensProject) {
  fake_.on("GET", kTokensPath).reply(200, kTokenList);
  serveProjects();
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ID  NAME     AGENT        SCOPE   PROJECT    EXPIRES     LAST USED\n"
            "t1  ci       -            deploy  all        never       yesterday\n"
            "t2  web      -            read    shop       2027-01-31  never\n"
            "t3  old      -            deploy  (deleted)  EXPIRED     never\n"
            "t4  bot\\nt9  claude-code  read    shop       never       2026-12-14T08:00:00Z\n");
}

// A failed project lookup costs only the names: the run still succeeds, without a warning. p9
// appears as its id, since without the list nothing tells that it was deleted.
TEST_F(TokensCmd, ListWithoutTheProjectsShowsTheirIds) {
  fake_.on("GET", kTokensPath).reply(200, kTokenList);
  fake_.on("GET", "/api/v1/projects").reply(500, R"({"error": "database down"})");
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "ID  NAME     AGENT        SCOPE   PROJECT  EXPIRES     LAST USED\n"
            "t1  ci       -            deploy  all      never       yesterday\n"
            "t2  web      -            read    p1       2027-01-31  never\n"
            "t3  old      -            deploy  p9       EXPIRED     never\n"
            "t4  bot\\nt9  claude-code  read    p1       never       2026-12-14T08:00:00Z\n");
}

TEST_F(TokensCmd, ListWithoutTokensSaysHowToMakeOne) {
  // Used in order by the three runs: an empty array and null both mean no tokens, then the request
  // itself fails.
  fake_.on("GET", kTokensPath).reply(200, "[]").reply(200, "null").reply(401, R"({"error": "token expired"})");
  const std::string none =
      "No personal access tokens found. Create one with: vornctl tokens create --name <name>\n";
  for (int i = 0; i < 2; ++i) {
    auto r = run({"list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, none);
  }
  auto failed = run({"list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list tokens: token expired\n");
  // No run gets as far as the projects: there are no ids to name in the first two, and the third
  // stops at its error.
  EXPECT_TRUE(fake_.requests("GET", "/api/v1/projects").empty());
}

// A slash in the argument is sent as %2F, so "x/.." arrives as the single segment x%2F.. and
// cannot lead to another path.
TEST_F(TokensCmd, DeleteAndRevokeAgentSendTheNameAsOnePathSegment) {
  // The first two rows of the table use up these replies in turn, so they must keep their order.
  fake_.on("DELETE", "/api/v1/tokens/t1").reply(204).reply(404, R"({"error": "no such token"})");
  fake_.on("DELETE", "/api/v1/tokens/a%2Fb").reply(204);
  fake_.on("DELETE", "/api/v1/tokens/agents/claude-code").reply(200, R"({"revoked": 3})");
  fake_.on("DELETE", "/api/v1/tokens/agents/x%2F..").reply(403, R"({"error": "only owners and admins"})");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"delete", "t1"}, 0, "Token t1 deleted/revoked.\n", ""},
      {{"delete", "t1"}, 1, "", "Error: delete token: no such token\n"},
      {{"delete", "a/b"}, 0, "Token a/b deleted/revoked.\n", ""},
      {{"revoke-agent", "claude-code"}, 0, "Revoked 3 tokens of agent claude-code.\n", ""},
      {{"revoke-agent", "x/.."}, 1, "", "Error: revoke agent tokens: only owners and admins\n"},
      {{"delete"}, 1, "", "Error: accepts 1 arg(s), received 0\n"},
  };
  for (const auto& c : cases) {
    // Two rows have the same arguments, so the trace adds the expected text to tell them apart.
    SCOPED_TRACE(c.args[0] + " " + c.out + c.err);
    auto r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace vorn::cmd
