/*
 * Runs the invitation commands against a fake platform and compares what they print with the exact
 * expected text. The replies chained on a route are used up in order, so a second run of the same
 * command gets the next answer. That is how one test covers both a normal reply and the empty or
 * failing one after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::SignedInCommandTest;

class InvitationsCmd : public SignedInCommandTest {};

TEST_F(InvitationsCmd, ListUsesFixedColumnsUnderASeventyDashRule) {
  fake_.on("GET", "/api/v1/invitations")
      .reply(200, R"([{"id": "0b6f7c9e-3c1a-4d55-9a51-2f0c2d7e8a11", "email": "ann@example.com", "org_role": "admin",
                       "expires_at": "2026-12-23T10:00:00Z", "invited_by": "u-1"},
                      {"id": "i2", "email": "zoë@example.com", "org_role": "member", "expires_at": "soon\r"}])")
      .reply(200, "null");
  auto listed = cli_.run({"members", "invitations", "list", "ignored"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out, "ID" + std::string(34, ' ') + "  EMAIL" + std::string(25, ' ') + "  ROLE      EXPIRES\n" +
                            std::string(70, '-') + "\n" +
                            "0b6f7c9e-3c1a-4d55-9a51-2f0c2d7e8a11  ann@example.com" + std::string(15, ' ') +
                            "  admin     2026-12-23T10:00:00Z\n" +
                            "i2" + std::string(34, ' ') + "  zoë@example.com" + std::string(15, ' ') +
                            "  member    soon\\r\n");
  auto none = cli_.run({"members", "invitations", "list"});
  EXPECT_EQ(none.out, "No pending invitations.\n");
}

TEST_F(InvitationsCmd, RevokeDeletesTheInvitationAtOnce) {
  // A bare question mark in the id would start the query string, so the path must carry it as %3F.
  fake_.on("DELETE", "/api/v1/invitations/i%3F2").reply(204).reply(404, R"({"error": "no such invitation"})");
  auto revoked = cli_.run({"members", "invitations", "revoke", "i?2"});
  EXPECT_EQ(revoked.status, 0) << revoked.err;
  EXPECT_EQ(revoked.out, "Invitation i?2 revoked.\n");
  auto gone = cli_.run({"members", "invitations", "revoke", "i?2"});
  EXPECT_EQ(gone.err, "Error: no such invitation\n");
}

}  // namespace
}  // namespace vorn::cmd
