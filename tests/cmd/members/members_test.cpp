/*
 * Checks listing and removing members, changing their roles and handing over the organisation, by
 * running the command line against a fake platform. Tests on the fixture reuse one fake and one
 * signed-in runner, so replies queued on a route are used up in the order of the runs. The
 * ownership cases build their own pair in each pass, which keeps the requests of one case out of
 * the next.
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

// The first member has no e-mail address; the second's address is another
// member's principal id.
constexpr const char* kMembers = R"([
  {"principal_id": "svc-1", "principal_type": "service", "email": "", "role": "member"},
  {"principal_id": "u-1", "email": "u-2", "role": "admin"},
  {"principal_id": "u-2", "email": "Ann@Example.com", "role": "owner"},
  {"principal_id": "u-3", "email": "bob@example.com", "role": "member"},
  {"principal_id": "u-4", "email": "BOB@example.com", "role": "member"}
])";

class MembersCmd : public SignedInCommandTest {};

// The columns are 42, 30 and 8 characters wide. The 38-character address is neither cut nor
// wrapped; it pushes the role to the right. The control character U+009B in the second role is
// printed as its escape, which makes that role longer than its column, so no padding follows it.
// The rule stays at 86 dashes whatever the rows hold.
TEST_F(MembersCmd, ListUsesFixedColumnsUnderAnEightySixDashRule) {
  const std::string longEmail = "a.very.long.address.indeed@example.com";
  fake_.on("GET", "/api/v1/members")
      .reply(200, R"([{"principal_id": "u-1", "email": ")" + longEmail + R"(", "role": "admin"},
                      {"principal_id": "u-2", "email": "jürg@example.ch", "role": "mem\u009bber"}])")
      .reply(200, "[]")
      .reply(500, "");
  auto listed = cli_.run({"members", "list", "ignored"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  const std::string id = "u-1" + std::string(39, ' ');
  EXPECT_EQ(listed.out, "PRINCIPAL ID" + std::string(30, ' ') + "  EMAIL" + std::string(25, ' ') + "  ROLE    \n" +
                            std::string(86, '-') + "\n" +
                            id + "  " + longEmail + "  admin   \n" +
                            "u-2" + std::string(39, ' ') + "  jürg@example.ch" + std::string(15, ' ') +
                            "  mem\\u009bber\n");
  auto none = cli_.run({"members", "list"});
  EXPECT_EQ(none.out, "No members.\n");
  // The third reply is a 500 with an empty body, so there is no platform text to show and the
  // message falls back to the status code.
  auto failed = cli_.run({"members", "list"});
  EXPECT_EQ(failed.err, "Error: server returned HTTP 500\n");
}

TEST_F(MembersCmd, RemoveAndSetRoleSendTheArgumentsAsTyped) {
  // The address goes into the path as typed, without a lookup of the principal id. A slash must be
  // escaped as %2F, or "u/2" would become two path segments.
  fake_.on("DELETE", "/api/v1/members/ann@example.com").reply(204);
  fake_.on("POST", "/api/v1/members/u%2F2/role").reply(204);
  auto removed = cli_.run({"members", "remove", "ann@example.com"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "Member ann@example.com removed.\n");
  auto set = cli_.run({"members", "set-role", "u/2", "admin"});
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "Member u/2 role set to admin.\n");
  EXPECT_EQ(json::parse(fake_.lastRequest("POST", "/api/v1/members/u%2F2/role").body), json({{"role", "admin"}}));

  // Roles are compared exactly, so "Admin" fails. "owner" is refused here because ownership moves
  // through transfer-owner, which asks for confirmation.
  for (const char* role : {"Admin", "owner", ""}) {
    auto refused = cli_.run({"members", "set-role", "u/2", role});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: role must be 'admin' or 'member'\n") << role;
  }
  // The two requests are the DELETE and the role POST above, so the three refused roles sent
  // nothing.
  EXPECT_EQ(fake_.requests().size(), 2u);
}

TEST_F(MembersCmd, PlatformErrorsComeWithoutPrefix) {
  fake_.on("DELETE", "/api/v1/members/u-9").reply(404, R"({"error": "member not found"})");
  auto r = cli_.run({"members", "remove", "u-9"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: member not found\n");
}

TEST(MembersTransferOwner, FindsTheMemberSafelyAndAsksForYes) {
  const std::string notMember = " is not a member of this organisation (vornctl members list)\n";
  // In the escape-sequence case the literal is split after \x9b because a hex escape in C++ takes
  // in all hex digits that follow and would swallow the 31.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out, err;
    std::string sentTo;  // principal id handed the organisation; empty: nothing sent
  } cases[] = {
      {"empty text names nobody, not the member without an address", {"", "--yes"}, 1, "",
       "Error: \"\"" + notMember, ""},
      {"unknown text is refused with or without --yes", {"carol@example.com"}, 1, "",
       "Error: carol@example.com" + notMember, ""},
      {"unknown text is shown, not obeyed", {"\x1b]0;pwned\a\x1b[2J\x9b" "31m", "--yes"}, 1, "",
       "Error: \\x1b]0;pwned\\x07\\x1b[2J\\x9b31m" + notMember, ""},
      {"address in another case, without --yes", {"ann@EXAMPLE.com"}, 1, "",
       "Error: this hands the organisation to Ann@Example.com; run again with --yes to confirm\n", ""},
      {"address in another case, with --yes", {"ann@EXAMPLE.com", "--yes"}, 0,
       "Ann@Example.com now owns the organisation; you are an admin.\n", "", "u-2"},
      {"a principal id wins over an earlier member's address", {"u-2", "--yes"}, 0,
       "Ann@Example.com now owns the organisation; you are an admin.\n", "", "u-2"},
      {"an exact address wins over another case", {"bob@example.com", "--yes"}, 0,
       "bob@example.com now owns the organisation; you are an admin.\n", "", "u-3"},
      {"an address two members share ignoring case", {"Bob@Example.com", "--yes"}, 1, "",
       "Error: \"Bob@Example.com\" matches 2 members; give the principal id (vornctl members list)\n", ""},
      {"a member without an address is named by principal id", {"svc-1"}, 1, "",
       "Error: this hands the organisation to svc-1; run again with --yes to confirm\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.on("GET", "/api/v1/members").reply(200, kMembers);
    auto& transfer = fake.on("POST", "/api/v1/orgs/me/owner").reply(204).optional();
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"members", "transfer-owner"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // Stops here if the count is wrong, since the body read below exists only after a transfer was
    // sent. A refusal must leave the count at 0, including the one for a missing --yes.
    ASSERT_EQ(transfer.hits(), c.sentTo.empty() ? 0 : 1);
    if (!c.sentTo.empty()) {
      EXPECT_EQ(json::parse(fake.lastRequest("POST", "/api/v1/orgs/me/owner").body),
                json({{"principal_id", c.sentTo}}));
    }
  }
}

}  // namespace
}  // namespace vorn::cmd
