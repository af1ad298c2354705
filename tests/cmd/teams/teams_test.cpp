/*
 * Runs the teams subcommands against a fake platform and compares exit status, output, errors and
 * the requests the fake recorded. Team lookups are answered from kTeams and member lookups from
 * kOrgMembers, so the expected messages follow from those two constants. Some tests share one
 * signed-in runner and fake for several runs, where queued replies and hit counts carry over from
 * run to run. The table tests build a new fake and runner for each case, so their counts start at
 * zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliRunner;
using testing::FakePlatform;
using testing::SignedInCommandTest;

// The id of the fourth team is the name of the first, and t2 and t3 differ only in the case of
// their names, so a lookup by id, by exact name and by name ignoring case can each be told apart.
// Members and projects occur both as null and as an empty array. Several tests depend on these
// overlaps, so a changed name or id here alters their results.
constexpr const char* kTeams = R"({"teams": [
  {"id": "t1", "name": "ops", "members": [{"principal_id": "u-1", "email": "ann@example.com"},
                                          {"principal_id": "u-2", "email": "bob@example.com"}],
   "projects": [{"project_id": "p1", "project_name": "web", "role": "editor"},
                {"project_id": "p2", "project_name": "docs", "role": "viewer"}]},
  {"id": "t2", "name": "Design", "members": null, "projects": []},
  {"id": "t3", "name": "design", "members": [], "projects": null},
  {"id": "ops", "name": "sre\u001b[31m", "members": [], "projects": []}
]})";

// The service account has an empty address, so messages about it must fall back to its id. Ann's
// address is written in another case than in kTeams, which shows which list a printed address came
// from.
constexpr const char* kOrgMembers = R"([
  {"principal_id": "svc-1", "email": "", "role": "member"},
  {"principal_id": "u-1", "email": "Ann@Example.com", "role": "admin"}
])";

class TeamsCmd : public SignedInCommandTest {};

TEST_F(TeamsCmd, ListShowsMembersAndProjectsOrDashes) {
  // The replies are used in order: the first run gets the full list, the second a null one, which
  // must read as no teams.
  fake_.on("GET", "/api/v1/teams").reply(200, kTeams).reply(200, R"({"teams": null})");
  auto listed = cli_.run({"teams", "list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The control character in the last name is printed as the visible text \x1b. The first column
  // is sized by that escaped form: 11 characters plus two blanks make 13.
  EXPECT_EQ(listed.out,
            "TEAM         MEMBERS                           PROJECTS\n"
            "ops          ann@example.com, bob@example.com  web (editor), docs (viewer)\n"
            "Design       -                                 -\n"
            "design       -                                 -\n"
            "sre\\x1b[31m  -                                 -\n");
  auto none = cli_.run({"teams", "list"});
  EXPECT_EQ(none.out, "No teams yet. Create one with: vornctl teams create <name>\n");
  auto extra = cli_.run({"teams", "list", "x"});
  EXPECT_EQ(extra.status, 1);
}

TEST_F(TeamsCmd, CreatePrintsTheNameAsTyped) {
  // The reply carries another name than the one typed, so the checks below fail if the message is
  // built from the reply.
  fake_.on("POST", "/api/v1/teams").reply(201, R"({"id": "t9", "name": "platform-ops"})");
  auto r = cli_.run({"teams", "create", "Platform Ops"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Team Platform Ops created. Add people with: vornctl teams add Platform Ops <email>\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", "/api/v1/teams").body), json({{"name", "Platform Ops"}}));
}

// An id is tried first, then an exact name, then a name ignoring case, which must be unique. So
// "ops" deletes the team with that id, though t1 bears the name, while "OPS" is no id and reaches
// t1. "design" is exactly t3, but "DESIGN" fits both t2 and t3 and is refused.
TEST(TeamsDelete, FindsTheTeamSafely) {
  struct Case {
    const char* name;
    std::string text;
    std::string deleted;  // team id; empty: refused
    std::string out, err;
  } cases[] = {
      {"an id wins over another team's name", "ops", "ops", "Team sre\\x1b[31m deleted.\n", ""},
      {"a name in another case when only one team has it", "OPS", "t1", "Team ops deleted.\n", ""},
      {"an exact name before names in other case", "design", "t3", "Team design deleted.\n", ""},
      {"a name several teams have ignoring case", "DESIGN", "", "",
       "Error: \"DESIGN\" matches 2 teams; type the name exactly as vornctl teams list shows it\n"},
      {"empty text names no team", "", "", "", "Error: no team \"\" (vornctl teams list)\n"},
      {"unknown text", "qa", "", "", "Error: no team \"qa\" (vornctl teams list)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/teams").reply(200, kTeams);
    if (!c.deleted.empty()) fake.on("DELETE", "/api/v1/teams/" + c.deleted).reply(204);
    CliRunner cli;
    // A plain TEST has no fixture to sign the runner in, so each case does it against its own
    // fake.
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"teams", "delete", c.text});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.deleted.empty() ? 1 : 0);
    // A refused case makes just the list request; a deletion adds one DELETE.
    EXPECT_EQ(fake.requests().size(), c.deleted.empty() ? 1u : 2u);
  }
}

TEST(TeamsMembers, AddAndRemoveFindTheMemberAndNameIt) {
  struct Case {
    std::string verb, who;
    std::string method, principal;
    std::string out;
  } cases[] = {
      {"add", "ann@example.com", "PUT", "u-1", "Ann@Example.com added to team ops.\n"},
      {"remove", "u-1", "DELETE", "u-1", "Ann@Example.com removed from team ops.\n"},
      {"add", "svc-1", "PUT", "svc-1", "svc-1 added to team ops.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.who);
    FakePlatform fake;
    fake.on("GET", "/api/v1/teams").reply(200, kTeams);
    fake.on("GET", "/api/v1/members").reply(200, kOrgMembers);
    // The path holds both resolved ids, so a change sent to another team or member would leave
    // this route's count at 0.
    auto& change = fake.on(c.method, "/api/v1/teams/t1/members/" + c.principal).reply(204);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"teams", c.verb, "OPS", c.who});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(change.hits(), 1);
  }
}

// Empty text must not match svc-1, whose address is empty too. The two requests counted are the
// lookups of teams and members; no change follows.
TEST(TeamsMembers, UnknownMemberChangesNothing) {
  FakePlatform fake;
  fake.on("GET", "/api/v1/teams").reply(200, kTeams);
  fake.on("GET", "/api/v1/members").reply(200, kOrgMembers);
  CliRunner cli;
  SignedInCommandTest::signIn(cli, fake);
  auto r = cli.run({"teams", "add", "ops", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: \"\" is not a member of this organisation (vornctl members list)\n");
  EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(TeamsCmd, GrantChecksTheRoleFirstAndRevokeDeletes) {
  serveProjects(R"([{"id": "p1", "name": "web"}])").optional();
  fake_.on("GET", "/api/v1/teams").reply(200, kTeams).optional();
  auto& grant = fake_.on("PUT", "/api/v1/projects/p1/teams/t1").reply(204).optional();
  auto& revoke = fake_.on("DELETE", "/api/v1/projects/p1/teams/t1").reply(204).optional();

  // Roles are compared with their case, and an explicit empty role is an error, not a request for
  // the default.
  for (const char* role : {"Editor", "owner", ""}) {
    auto refused = cli_.run({"teams", "grant", "t1", "web", "--role", role});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: --role must be editor or viewer\n") << role;
  }
  EXPECT_TRUE(fake_.requests().empty()) << "not even the team list";

  // Without --role the team becomes viewer.
  auto viewer = cli_.run({"teams", "grant", "t1", "web"});
  EXPECT_EQ(viewer.status, 0) << viewer.err;
  EXPECT_EQ(viewer.out, "Team ops is now viewer on project web.\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("PUT", "/api/v1/projects/p1/teams/t1").body), json({{"role", "viewer"}}));
  auto editor = cli_.run({"teams", "grant", "t1", "web", "--role", "editor"});
  EXPECT_EQ(editor.out, "Team ops is now editor on project web.\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("PUT", "/api/v1/projects/p1/teams/t1").body), json({{"role", "editor"}}));

  // Project names must match in case, unlike team names. The grant count stays at 2, from the
  // viewer and editor runs.
  auto otherCase = cli_.run({"teams", "grant", "t1", "Web"});
  EXPECT_EQ(otherCase.err, "Error: project \"Web\" not found — create it first with: vornctl projects create Web\n");
  EXPECT_EQ(grant.hits(), 2);

  auto revoked = cli_.run({"teams", "revoke", "t1", "web"});
  EXPECT_EQ(revoked.status, 0) << revoked.err;
  EXPECT_EQ(revoked.out, "Team ops no longer has project web.\n");
  EXPECT_EQ(revoke.hits(), 1);
  EXPECT_EQ(fake_.lastRequest("DELETE", "/api/v1/projects/p1/teams/t1").body, "");
}

// Deleting fails at its team lookup, so both commands meet the same 403 and print the platform's
// text alone.
TEST_F(TeamsCmd, PlatformErrorsComeWithoutPrefix) {
  fake_.on("GET", "/api/v1/teams").reply(403, R"({"error": "owners and admins only"})");
  for (const auto& args : std::vector<std::vector<std::string>>{{"teams", "list"}, {"teams", "delete", "ops"}}) {
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: owners and admins only\n");
  }
}

}  // namespace
}  // namespace vorn::cmd
