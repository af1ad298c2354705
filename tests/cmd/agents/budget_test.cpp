/*
 * Checks how the agents budget commands turn limits into requests and replies into text. Setting a
 * budget sends both limits each time, with null for one that was not given, and prints the budget
 * that comes back. Values that cannot be a limit are refused before any request. Listing and
 * removing are checked for their output, for the errors the platform reports and for agent names
 * with special characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kBudgets = "/api/v1/agent-budgets";

class AgentsBudget : public testing::SignedInCommandTest {
 protected:
  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"agents", "budget"});
    return cli_.run(args);
  }
};

TEST_F(AgentsBudget, SetSendsTheGivenLimitsAndNullForTheOthers) {
  // The platform echoes the budget it stored.
  fake_.on("PUT", std::string(kBudgets) + "/a").respond([](const testing::RecordedRequest& request) {
    // Since the reply is built from the request, the printed line shows what was really sent and
    // stored, and one handler serves all rows.
    json body = json::parse(request.body);
    body["agent"] = "a";
    return testing::Reply{.status = 200, .body = body.dump()};
  });
  // A limit of 0 VMs is a real limit and differs from null, which means none. 2.505 is sent as
  // given but shown as 2.50, because the nearest double lies slightly below 2.505 and so rounds
  // down.
  struct Case {
    std::vector<std::string> flags;
    json body;
    std::string out;
  } cases[] = {
      {{"--daily", "5"}, {{"daily_limit_eur", 5.0}, {"max_vms", nullptr}}, "Agent a: 5.00 EUR a day, no VM limit.\n"},
      {{"--max-vms", "0"}, {{"daily_limit_eur", nullptr}, {"max_vms", 0}}, "Agent a: no daily limit, at most 0 VMs.\n"},
      {{"--daily", "2.505", "--max-vms", "3"},
       {{"daily_limit_eur", 2.505}, {"max_vms", 3}},
       "Agent a: 2.50 EUR a day, at most 3 VMs.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = {"set", "a"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(json::parse(fake_.lastRequest("PUT", std::string(kBudgets) + "/a").body), c.body);
  }
}

TEST_F(AgentsBudget, SetRefusesLimitsThatAreNoneBeforeAnyRequest) {
  const std::string daily = "Error: --daily must be above 0\n";
  // There are two kinds of refusal for --daily. Text that is no decimal number, such as 0x10 or "
  // 5", fails while the flag is read. Text that can be read but gives no positive finite amount
  // fails the later check: 1e-400 is too small for a double and ends up as 0. When both limits are
  // wrong, the daily one is reported.
  struct Case {
    std::vector<std::string> flags;
    std::string err;
  } cases[] = {
      {{"--daily", "0"}, daily},
      {{"--daily=-1"}, daily},
      {{"--daily", "inf"}, daily},
      {{"--daily", "Infinity"}, daily},
      {{"--daily=-inf"}, daily},
      {{"--daily", "nan"}, daily},
      {{"--daily", "1e-400"}, daily},
      {{"--daily", "0x10"}, "Error: invalid argument \"0x10\" for \"--daily\" flag: not a decimal number\n"},
      {{"--daily", " 5"}, "Error: invalid argument \" 5\" for \"--daily\" flag: not a decimal number\n"},
      {{"--daily", "0", "--max-vms=-1"}, daily},
      {{"--max-vms=-1"}, "Error: --max-vms cannot be negative\n"},
      {{}, "Error: set --daily, --max-vms or both\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "no flags" : c.flags[0]);
    std::vector<std::string> args = {"set", "a"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(AgentsBudget, ListShowsTodaysSpendAndDashesForNoLimit) {
  // The three calls take these replies in order. A null list counts as empty and prints the hint.
  // In the table null limits become dashes, 1.234 is rounded to 1.23, and the escape character in
  // the second name is printed as \x1b so that it cannot control the terminal.
  fake_.on("GET", kBudgets)
      .reply(200, R"({"budgets": [
        {"agent": "claude-code", "daily_limit_eur": 5, "max_vms": 2, "spent_today_eur": 1.234, "running_vms": 1},
        {"agent": "cursor\u001b]0;x", "daily_limit_eur": null, "max_vms": null, "spent_today_eur": 0,
         "running_vms": 0}
      ]})")
      .reply(200, R"({"budgets": null})")
      .reply(403, R"({"error": "owners and admins only"})");
  auto listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "AGENT           SPENT TODAY  DAILY LIMIT  RUNNING VMS  MAX VMS\n"
            "claude-code     1.23 EUR     5.00 EUR     1            2\n"
            "cursor\\x1b]0;x  0.00 EUR     -            0            -\n");
  auto none = run({"list"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "No agent budgets. Set one with: vornctl agents budget set NAME --daily 5\n");
  auto refused = run({"list"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: list agent budgets: owners and admins only\n");
}

TEST_F(AgentsBudget, RmAndSetSendTheAgentAsOnePathSegment) {
  fake_.on("DELETE", std::string(kBudgets) + "/claude%2Fcode").reply(204).reply(404, R"({"error": "no budget"})");
  // An unescaped question mark would end the path and start a query, so the request would name
  // agent x instead of x?y.
  fake_.on("PUT", std::string(kBudgets) + "/x%3Fy").reply(400, R"({"error": "unknown agent"})");
  auto removed = run({"rm", "claude/code"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "Agent claude/code has no budget any more.\n");
  auto missing = run({"rm", "claude/code"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: remove agent budget: no budget\n");
  auto refused = run({"set", "x?y", "--max-vms", "1"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: set agent budget: unknown agent\n");
}

}  // namespace
}  // namespace vorn::cmd
