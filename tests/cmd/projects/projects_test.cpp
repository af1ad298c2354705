/*
 * Runs the projects commands of vornctl against a fake platform and compares exit status, printed
 * text and the requests that arrived. Tests that need the platform queue its replies before the
 * run, and later runs take them in that order. The delete and argument tests also count recorded
 * requests, because an error message alone would not show that nothing was sent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::SignedInCommandTest;

// The second name decodes to real ESC and BEL characters, and its creation time is no timestamp,
// so one list covers both escaping and a value that cannot be parsed.
constexpr const char* kProjects = R"([
  {"id": "p1", "name": "shop", "created_at": "2026-03-01T10:00:00Z"},
  {"id": "p2", "name": "web\u001b]0;x\u0007", "created_at": "yesterday"}
])";

class ProjectsCmd : public SignedInCommandTest {};

TEST_F(ProjectsCmd, GroupAndListPrintTheSameTableOrSentence) {
  serveProjects(kProjects);
  // Widths come from the escaped text: web\x1b]0;x\x07 takes 15 columns, so the name column is 15
  // wide plus two spaces. "yesterday" is printed as it came.
  const std::string table =
      "ID  NAME             CREATED\n"
      "p1  shop             2026-03-01T10:00:00Z\n"
      "p2  web\\x1b]0;x\\x07  yesterday\n";
  // The stray word "extra" is accepted by list and changes nothing.
  for (const auto& args : std::vector<std::vector<std::string>>{{"projects"}, {"projects", "list", "extra"}}) {
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, table);
  }
  // A null list has to read like an empty one, not as a failure.
  for (const char* empty : {"[]", "null"}) {
    serveProjects(empty);
    for (const auto& args : std::vector<std::vector<std::string>>{{"projects"}, {"projects", "list"}}) {
      auto r = cli_.run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "No projects. Create one with: vornctl projects create <name>\n") << empty;
    }
  }
}

TEST_F(ProjectsCmd, CreateSendsTheNameAndShowsTheReply) {
  fake_.on("POST", "/api/v1/projects")
      .reply(201, R"({"id": "p9", "name": "shop", "created_at": "2026-03-01T10:00:00Z"})")
      .reply(409, R"({"error": "project name already taken"})");
  auto created = cli_.run({"projects", "create", "shop"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out, "Project \"shop\" created (ID: p9)\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", "/api/v1/projects").body), json({{"name", "shop"}}));
  auto taken = cli_.run({"projects", "create", "shop"});
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err, "Error: create project: project name already taken\n");
}

TEST_F(ProjectsCmd, GetMatchesTheNameExactly) {
  serveProjects(kProjects);
  auto found = cli_.run({"projects", "get", "shop"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "Name:      shop\nID:        p1\nCreated:   2026-03-01T10:00:00Z\n");
  // Differs from the stored name in case alone, and must not match.
  auto other = cli_.run({"projects", "get", "Shop"});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.err,
            "Error: project \"Shop\" not found — create it first with: vornctl projects create Shop\n");
}

TEST_F(ProjectsCmd, DeleteActsAtOnceOnTheProjectFound) {
  serveProjects(kProjects);
  fake_.on("DELETE", "/api/v1/projects/p1").reply(204).reply(409, R"({"error": "project has deployments"})");
  auto deleted = cli_.run({"projects", "delete", "shop"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Project \"shop\" deleted.\n");
  auto refused = cli_.run({"projects", "delete", "shop"});
  EXPECT_EQ(refused.err, "Error: delete project: project has deployments\n");
  auto unknown = cli_.run({"projects", "delete", "Shop"});
  EXPECT_EQ(unknown.status, 1);
  // The two requests are the 204 and the 409 above; "Shop" adds none.
  EXPECT_EQ(fake_.requests("DELETE", "/api/v1/projects/p1").size(), 2u) << "nothing deleted for an unknown name";
}

TEST_F(ProjectsCmd, ArgumentCountsAreCheckedBeforeAnyRequest) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"projects", "create"}, {"projects", "get", "a", "b"}, {"projects", "delete"}}) {
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 1);
    // A prefix check, since the number received differs: 0, 2 and 0.
    EXPECT_EQ(r.err.rfind("Error: accepts 1 arg(s), received ", 0), 0u) << r.err;
  }
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
