/*
 * Runs the agents commands as a user would and checks what they print, how they exit and which
 * requests reach the fake platform. Killing an agent is tested twice: with piped input, where only
 * a flag can confirm it, and on a pseudo-terminal, where the question is asked and answered. The
 * recorded requests matter as much as the output, since a refused or aborted command must not send
 * anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/pty_process.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kKill = "/api/v1/agents/claude-code/kill";
constexpr const char* kKilled = R"({"agent": "claude-code", "revoked_tokens": 3, "stopped_vms": 2})";
constexpr const char* kQuestion = "Revoke every token of agent claude-code and stop all of its VMs? [y/N] ";

class AgentsCmd : public testing::SignedInCommandTest {
 protected:
  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "agents");
    return cli_.run(args);
  }
};

TEST_F(AgentsCmd, KillWithoutAConsoleNeedsYes) {
  fake_.on("POST", kKill).reply(200, kKilled);
  // The "y" is piped in, not typed on a terminal, so it does not count as consent and the command
  // stops before any request.
  auto refused = cli_.run({"agents", "kill", "claude-code"}, "y\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: kill needs confirmation and there is no terminal to ask on; run again with --yes\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_TRUE(fake_.requests().empty());

  for (const std::string yes : {"--yes", "-y"}) {
    auto r = run({"kill", "claude-code", yes});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Agent claude-code stopped: 3 tokens revoked, 2 VMs stopped.\n") << yes;
  }
  // Two requests, one for each spelling of the flag; the refused run added none.
  EXPECT_EQ(fake_.requests("POST", kKill).size(), 2u);
  EXPECT_EQ(fake_.lastRequest("POST", kKill).body, "");
}

TEST_F(AgentsCmd, KillAsksOnTheConsole) {
  // Only confirmed runs use up a reply: the first row gets the 200 and the last one the 403, while
  // the two aborted rows in between send nothing.
  fake_.on("POST", kKill).reply(200, kKilled).reply(403, R"({"error": "not with an agent token"})");
  struct Case {
    std::string answer;
    int status;
    std::string shown;  // after the question
  } cases[] = {
      {"  YES \r", 0, "Agent claude-code stopped: 3 tokens revoked, 2 VMs stopped."},
      {"n\r", 0, "Aborted."},
      {"yess\r", 0, "Aborted."},
      {"Y\r", 1, "Error: kill agent: not with an agent token"},
  };
  size_t kills = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // env -i starts the program with an empty environment, so only the variables listed here reach
    // it and the settings of the machine cannot change the result.
    testing::PtyProcess kill("/usr/bin/env",
                             {"-i", "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin", "VORN_API_URL=" + fake_.url(),
                              "VORN_TOKEN=t", VORNCTL_BINARY, "agents", "kill", "claude-code"},
                             200, 24);
    ASSERT_TRUE(kill.waitFor(kQuestion)) << kill.output();
    kill.type(c.answer);
    EXPECT_EQ(kill.wait(), c.status) << kill.output();
    EXPECT_NE(kill.output().find(c.shown), std::string::npos) << kill.output();
    // The first and the last occurrence are at the same place only if the prompt was printed once.
    EXPECT_EQ(kill.output().find("[y/N]"), kill.output().rfind("[y/N]")) << "asked once";
    if (c.shown != "Aborted.") ++kills;
    EXPECT_EQ(fake_.requests("POST", kKill).size(), kills);
  }
}

TEST_F(AgentsCmd, ApprovalTakesExactlyOnOrOff) {
  const std::string policy = "/api/v1/agent-policies/claude%2Fcode";
  // The three replies go to the first, second and last row. The rows between them are refused
  // before a request is made, which the count of 3 below confirms.
  fake_.on("PUT", policy).reply(204).reply(204).reply(403, R"({"error": "owners and admins only"})");
  struct Case {
    std::string setting;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"on", 0, "claude/code now asks a person before deploy, promote, rollback, stop and deletes.\n", ""},
      {"off", 0, "claude/code no longer asks first.\n", ""},
      {"On", 1, "", "Error: say on or off, not \"On\"\n"},
      {"ON", 1, "", "Error: say on or off, not \"ON\"\n"},
      {"yes", 1, "", "Error: say on or off, not \"yes\"\n"},
      {"on", 1, "", "Error: set approval: owners and admins only\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting + " " + c.err);
    auto r = run({"approval", "claude/code", c.setting});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  auto sent = fake_.requests("PUT", policy);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(json::parse(sent[0].body), json({{"require_approval", true}}));
  EXPECT_EQ(json::parse(sent[1].body), json({{"require_approval", false}}));
}

// A group named without a subcommand prints its help and exits with 0, without contacting the
// platform.
TEST_F(AgentsCmd, GroupsAloneShowTheirCommands) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"agents"}, {"agents", "budget"}}) {
    auto r = cli_.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Available Commands:"), std::string::npos) << r.out;
  }
  auto group = cli_.run({"agents"});
  EXPECT_NE(group.out.find("  budget  "), std::string::npos) << group.out;
  EXPECT_NE(group.out.find("vornctl agents kill NAME is the emergency stop"), std::string::npos) << group.out;
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
