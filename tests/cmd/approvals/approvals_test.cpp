#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

constexpr const char* kApprovals = "/api/v1/approvals";

// An agent that dresses its request up: a bidirectional override in its
// name, a line break in its action and escape codes in its path.
constexpr const char* kForged = R"({"id": "ap2", "agent": "bot\u202e", "action": "deploy\nap9: approved",
  "method": "DELETE", "path": "/api/v1/projects/p1\u001b[2K", "status": "pending",
  "expires_at": "2026-12-14T23:30:00Z"})";

std::string approval(const std::string& status) {
  return R"({"id": "ap1", "agent": "claude-code", "action": "deploy", "method": "POST",
    "path": "/api/v1/projects/p1/deployments", "status": ")" +
         status + R"(", "requested_by": "ana@example.com", "created_at": "2026-12-14T07:50:00Z",
    "expires_at": "2026-12-14T08:05:00Z", "decided_by": null, "decided_at": null, "used_at": null})";
}

class ApprovalsCmd : public testing::SignedInCommandTest {
 protected:
  // One hour east of UTC.
  ApprovalsCmd() { cli_.env("TZ", "XST-1"); }

  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "approvals");
    return cli_.run(args);
  }
};

TEST_F(ApprovalsCmd, ListShowsWhatWaitsInLocalTimeWithEveryValueMadeVisible) {
  fake_.on("GET", kApprovals).reply(200, R"({"approvals": [)" + approval("pending") + "," + kForged + "]}");
  auto r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ID   AGENT        ACTION                 REQUEST                               STATUS   EXPIRES\n"
            "ap1  claude-code  deploy                 POST /api/v1/projects/p1/deployments  pending  "
            "2026-12-14 09:05:00\n"
            "ap2  bot\\u202e    deploy\\nap9: approved  DELETE /api/v1/projects/p1\\x1b[2K     pending  "
            "2026-12-15 00:30:00\n");
}

TEST_F(ApprovalsCmd, ListAsksForPendingRequestsUnlessToldOtherwise) {
  fake_.on("GET", kApprovals).reply(200, R"({"approvals": []})").reply(200, R"({"approvals": null})");
  struct Case {
    std::vector<std::string> flags;
    std::string target;
  } cases[] = {
      {{}, "/api/v1/approvals?status=pending"},
      {{"--status", ""}, "/api/v1/approvals"},
      {{"--status", "used"}, "/api/v1/approvals?status=used"},
      {{"--status", "a&b c"}, "/api/v1/approvals?status=a%26b+c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Nothing waits for approval.\n");
    EXPECT_EQ(fake_.lastRequest("GET", kApprovals).target, c.target);
  }
}

TEST_F(ApprovalsCmd, GetShowsOneRequestMadeVisible) {
  fake_.on("GET", "/api/v1/approvals/ap1").reply(200, approval("approved"));
  fake_.on("GET", "/api/v1/approvals/ap2").reply(200, kForged);
  fake_.on("GET", "/api/v1/approvals/a%2Fb").reply(404, R"({"error": "no such approval"})");
  struct Case {
    std::string id;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"ap1", 0, "ap1: claude-code wants deploy (POST /api/v1/projects/p1/deployments) - approved\n", ""},
      {"ap2", 0, "ap2: bot\\u202e wants deploy\\nap9: approved (DELETE /api/v1/projects/p1\\x1b[2K) - pending\n", ""},
      {"a/b", 1, "", "Error: get approval: no such approval\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto r = run({"get", c.id});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(ApprovalsCmd, DecisionsAreSentAtOnceAndRefusalsShown) {
  fake_.on("POST", "/api/v1/approvals/ap1/approve")
      .reply(200, approval("approved"))
      .reply(409, R"({"error": "approval already decided"})");
  fake_.on("POST", "/api/v1/approvals/ap1/deny").reply(200, approval("denied"));
  fake_.on("POST", "/api/v1/approvals/a%2F..%2Fx/deny").reply(403, R"({"error": "owners and admins only"})");
  struct Case {
    std::string decision;
    std::string id;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"approve", "ap1", 0, "ap1: approved (deploy by claude-code)\n", ""},
      {"approve", "ap1", 1, "", "Error: approve approval: approval already decided\n"},
      {"deny", "ap1", 0, "ap1: denied (deploy by claude-code)\n", ""},
      {"deny", "a/../x", 1, "", "Error: deny approval: owners and admins only\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.decision + " " + c.id);
    auto r = run({c.decision, c.id});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  for (const auto& request : fake_.requests()) EXPECT_EQ(request.body, "") << request.target;
}

TEST_F(ApprovalsCmd, BadCommandLinesSendNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"list", "extra"}, "Error: unknown command \"extra\" for \"vornctl approvals list\"\n"},
      {{"get"}, "Error: accepts 1 arg(s), received 0\n"},
      {{"approve", "a", "b"}, "Error: accepts 1 arg(s), received 2\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  auto help = run({});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("Approve or deny what your AI agents asked to do.\n\nAn organisation"), std::string::npos)
      << help.out;
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
