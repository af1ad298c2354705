/*
 * Checks what the invite command sends and what it prints for the reply. Flags are checked first;
 * if they pass, one POST carries the address, the organisation role and the project access, and
 * the reply supplies the token and the choice of closing text. Table cases build a fresh fake
 * platform and a fresh signed-in runner in each pass, so hit counts and recorded requests belong
 * to one case.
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

// Shared reply of the platform. The printing test parses it and overrides the role and email_sent,
// so a change to the other fields also changes the output expected there.
constexpr const char* kCreatedInvitation =
    R"({"id": "i1", "token": "tok-123", "email": "ann@example.com", "org_role": "member",
  "expires_at": "2026-12-23T10:00:00Z", "email_sent": false})";

// A flag is split at its first colon: "p1:editor:x" gives project p1 and role "editor:x", which is
// then refused. Role names are case-sensitive, and an empty project id before the colon is passed
// on. One bad flag refuses the whole command, even after a good one.
TEST(MembersInvite, SendsProjectAccessInOrderOrRefusesBeforeAnyRequest) {
  const std::string badRole = "Error: project role must be 'editor' or 'viewer', got ";
  struct Case {
    std::vector<std::string> flags;
    json projectRoles;  // sent; null with err set: nothing sent
    std::string err;
  } cases[] = {
      {{"--project", "p1:editor", "--project", "p2:viewer"},
       json::array({{{"project_id", "p1"}, {"role", "editor"}}, {{"project_id", "p2"}, {"role", "viewer"}}}),
       ""},
      {{}, nullptr, ""},
      {{"--project", ":viewer"}, json::array({{{"project_id", ""}, {"role", "viewer"}}}), ""},
      {{"--project", "p1"}, nullptr, "Error: invalid --project flag \"p1\": expected <project-id>:<role>\n"},
      {{"--project", "p1:owner"}, nullptr, badRole + "\"owner\"\n"},
      {{"--project", "p1:Editor"}, nullptr, badRole + "\"Editor\"\n"},
      {{"--project", "p1:editor:x"}, nullptr, badRole + "\"editor:x\"\n"},
      {{"--project", "p1:editor", "--project", "p2"}, nullptr,
       "Error: invalid --project flag \"p2\": expected <project-id>:<role>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    FakePlatform fake;
    // Optional because the refused cases must leave this route unused; the reference is kept to
    // count its hits.
    auto& route = fake.on("POST", "/api/v1/invitations").reply(201, kCreatedInvitation).optional();
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"members", "invite", "ann@example.com"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.err, c.err);
    if (!c.err.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(route.hits(), 0);
      continue;
    }
    EXPECT_EQ(r.status, 0);
    auto body = json::parse(fake.lastRequest("POST", "/api/v1/invitations").body);
    // The whole object is compared, so without flags project_roles must be present with the value
    // null, not left out or sent as an empty list. With no --role the organisation role is
    // "member".
    EXPECT_EQ(body, json({{"email", "ann@example.com"}, {"org_role", "member"}, {"project_roles", c.projectRoles}}));
  }
}

TEST(MembersInvite, PrintsTheTokenAndHowToAcceptIt) {
  struct Case {
    bool mailed;
    std::string closing;
  } cases[] = {
      {false, "\nNo mail was sent. Share this token with ann@example.com. They should run:\n"
              "  vornctl accept-invite tok-123\n"},
      {true, "\nThe invitation was mailed to ann@example.com. They accept it with:\n"
             "  vornctl accept-invite tok-123\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mailed);
    FakePlatform fake;
    auto reply = json::parse(kCreatedInvitation);
    // The reply's email_sent picks the closing text; the command line is the same in both cases.
    reply["email_sent"] = c.mailed;
    reply["org_role"] = "owner";
    fake.on("POST", "/api/v1/invitations").reply(201, reply.dump());
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    auto r = cli.run({"members", "invite", "ann@example.com", "--role", "owner"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Invitation created.\n"
              "  Token:      tok-123\n"
              "  Email:      ann@example.com\n"
              "  Role:       owner\n"
              "  Expires at: 2026-12-23T10:00:00Z\n" +
                  c.closing);
    EXPECT_EQ(json::parse(fake.lastRequest("POST", "/api/v1/invitations").body)["org_role"], "owner")
        << "the platform decides which roles it accepts";
  }
}

TEST(MembersInvite, WorkspaceProjectDoesNotBecomeProjectAccess) {
  FakePlatform fake;
  fake.on("POST", "/api/v1/invitations").reply(201, kCreatedInvitation);
  CliRunner cli;
  SignedInCommandTest::signIn(cli, fake);
  // Makes "shop" the project of the current workspace. An invitation must not pick it up as a
  // default, since that would grant access nobody asked for on the command line.
  cli.home().write(".config/vornctl/workspaces.json",
                   R"({"current": "acme", "workspaces": {"acme": {"project": "shop"}}})");
  auto r = cli.run({"members", "invite", "ann@example.com"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(fake.lastRequest("POST", "/api/v1/invitations").body)["project_roles"], nullptr);
}

}  // namespace
}  // namespace vorn::cmd
