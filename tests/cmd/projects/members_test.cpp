/*
 * Runs the projects members commands against the fake platform and checks their requests and
 * output. Each command first finds the project by name in the project list and then uses its id in
 * the members path, so an unknown name ends before any member is read or changed.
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

const std::string kMembersPath = "/api/v1/projects/p1/members";

class ProjectMembersCmd : public SignedInCommandTest {
 protected:
  ProjectMembersCmd() { serveProjects(); }
};

// The three replies are used up in order by the three runs. The id column is 42 characters wide:
// user-1 takes 6 and 36 spaces follow. The 45 characters of longID are not cut and push the role
// to the right. The ü is two bytes but counts as one, and control characters are escaped before
// the padding is worked out. A null list is treated as empty.
TEST_F(ProjectMembersCmd, ListPadsColumnsByCharactersAndKeepsLongIdsWhole) {
  const std::string longID(45, 'u');
  fake_.on("GET", kMembersPath)
      .reply(200, R"([{"principal_id": "user-1", "role": "editor"},
                      {"principal_id": ")" + longID + R"(", "role": "viewer"},
                      {"principal_id": "jürg\n", "role": "ed\u001bitor"}])")
      .reply(200, "null")
      .reply(403, R"({"error": "not a project admin"})");
  auto listed = cli_.run({"projects", "members", "list", "shop"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const std::string pad36(36, ' ');
  EXPECT_EQ(listed.out, "PRINCIPAL ID" + std::string(30, ' ') + "  ROLE    \n" +
                            "user-1" + pad36 + "  editor  \n" +
                            longID + "  viewer  \n" +
                            "jürg\\n" + pad36 + "  ed\\x1bitor\n");
  auto none = cli_.run({"projects", "members", "list", "shop"});
  EXPECT_EQ(none.out, "No explicit project members (owner/admin have implicit access).\n");
  auto refused = cli_.run({"projects", "members", "list", "shop"});
  EXPECT_EQ(refused.err, "Error: not a project admin\n") << "no prefix of its own";
}

// The role defaults to viewer, and any other is passed on for the platform to judge, even owner.
// The slash in user/1 is escaped in the path but printed as typed.
TEST_F(ProjectMembersCmd, AddSendsTheRoleUncheckedAndRemoveDeletes) {
  const std::string memberPath = kMembersPath + "/user%2F1";
  fake_.on("PUT", memberPath).reply(204);
  fake_.on("DELETE", memberPath).reply(204);
  struct Case {
    std::vector<std::string> flags;
    std::string role;
  } cases[] = {{{}, "viewer"}, {{"--role", "owner"}, "owner"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"projects", "members", "add", "shop", "user/1"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Member user/1 added to project \"shop\" with role " + c.role + ".\n");
    EXPECT_EQ(json::parse(fake_.lastRequest("PUT", memberPath).body), json({{"role", c.role}}));
  }
  auto removed = cli_.run({"projects", "members", "remove", "shop", "user/1"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "Member user/1 removed from project \"shop\".\n");
  EXPECT_EQ(fake_.lastRequest("DELETE", memberPath).body, "");
}

// Project names are compared with their case, so Shop does not match shop.
TEST_F(ProjectMembersCmd, UnknownProjectSendsNoChange) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"projects", "members", "add", "Shop", "u1"},
                                                                {"projects", "members", "remove", "Shop", "u1"},
                                                                {"projects", "members", "list", "Shop"}}) {
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: project \"Shop\" not found — create it first with: vornctl projects create Shop\n");
  }
  // Three commands with one lookup each make three requests; a member request would raise the
  // count.
  EXPECT_EQ(fake_.requests().size(), 3u) << "only the project lists";
}

}  // namespace
}  // namespace vorn::cmd
