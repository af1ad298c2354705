/*
 * Runs the accept-invite command against a fake platform and checks its request, output and exit
 * status for an accepted invitation, an expired one and a missing token.
 */
#include <gtest/gtest.h>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using testing::SignedInCommandTest;

class AcceptInviteCmd : public SignedInCommandTest {};

TEST_F(AcceptInviteCmd, PostsTheTokenAsOnePathSegment) {
  // The slash in the token is sent as %2F; unescaped it would split the token into two path
  // segments.
  fake_.on("POST", "/api/v1/invitations/tok%2F123/accept")
      .reply(204)
      .reply(410, R"({"error": "invitation expired"})");
  auto accepted = cli_.run({"accept-invite", "tok/123"});
  EXPECT_EQ(accepted.status, 0) << accepted.err;
  EXPECT_EQ(accepted.out, "Invitation accepted. You are now a member of the org.\n");
  EXPECT_EQ(fake_.lastRequest("POST", "/api/v1/invitations/tok%2F123/accept").body, "");
  auto expired = cli_.run({"accept-invite", "tok/123"});
  EXPECT_EQ(expired.status, 1);
  EXPECT_EQ(expired.err, "Error: invitation expired\n");
  auto missing = cli_.run({"accept-invite"});
  EXPECT_EQ(missing.err, "Error: accepts 1 arg(s), received 0\n");
}

}  // namespace
}  // namespace vorn::cmd
