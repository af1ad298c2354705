/*
 * Checks the commands that show and edit a project's list of outbound destinations. The project
 * name is looked up to get the id used in the path; then show reads the list, set replaces it, and
 * add and remove read it, change it and send the whole list back. The fake does not store what is
 * sent: a lone reply on a route answers every request, so each edit starts again from the same
 * list.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;

constexpr const char* kEgressPath = "/api/v1/projects/p1/egress";

// The three rules differ on purpose: a host with capitals, an IPv6 block with a protocol, and a
// host whose lookup failed. The addresses and the stale mark are there for display and must not be
// sent back when the rules are saved.
constexpr const char* kListed = R"({"project": "shop", "mode": "allow", "blocked_by_operator": false, "rules": [
  {"target": "Api.Example.com", "port": 443, "addresses": ["192.0.2.10", "192.0.2.11"]},
  {"target": "2001:db8::/32", "proto": "tcp", "port": 443},
  {"target": "gone.example", "addresses": ["198.51.100.7"], "stale": true}
]})";

class NetworkCmd : public testing::SignedInCommandTest {
 protected:
  // The project lookup is optional because some tests must fail before it is made.
  NetworkCmd() { serveProjects().optional(); }

  // Takes the arguments by value, so the command word can go in front and the project flag at the
  // end without touching the caller's list.
  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "network");
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args);
  }

  // The rules of the last list sent, as sent.
  json sentRules() { return json::parse(fake_.lastRequest("PUT", kEgressPath).body); }
};

TEST_F(NetworkCmd, ShowPrintsTheListAsTheTerminalViewReadsIt) {
  fake_.on("GET", kEgressPath).reply(200, kListed);
  auto result = run({"show"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The first column is as wide as its longest entry: "[2001:db8::/32]:443/tcp" has 23 characters,
  // and two spaces follow. The brackets keep the port apart from the colons of the IPv6 block.
  EXPECT_EQ(result.out,
            "Project:  shop\n"
            "List:     allow: only the destinations below\n"
            "\n"
            "DESTINATION              ADDRESSES\n"
            "Api.Example.com:443      192.0.2.10, 192.0.2.11\n"
            "[2001:db8::/32]:443/tcp  \n"
            "gone.example             198.51.100.7 (last known; lookup failed)\n");
}

// A null rule list reads like an empty one, and the operator's block is shown only when the reply
// sets it. A mode the client does not know is printed bare, without an explanation, instead of
// failing.
TEST_F(NetworkCmd, ShowTellsABlockAndAnEmptyList) {
  struct Case {
    const char* reply;
    std::string out;
  } cases[] = {
      {R"({"project": "shop", "mode": "off", "rules": null, "blocked_by_operator": true})",
       "Project:  shop\nOutbound: blocked by the operator; contact support to lift it\n"
       "List:     off: every destination is allowed\n          (no destinations)\n"},
      {R"({"project": "shop", "mode": "deny", "rules": []})",
       "Project:  shop\nList:     deny: every destination except those below\n          (no destinations)\n"},
      {R"({"project": "shop", "mode": "strict", "rules": []})",
       "Project:  shop\nList:     strict\n          (no destinations)\n"},
  };
  auto& route = fake_.on("GET", kEgressPath);
  // Queues the replies in table order; the second loop must run the cases in that same order to
  // meet its own reply.
  for (const auto& c : cases) route.reply(200, c.reply);
  for (const auto& c : cases) {
    auto result = run({"show"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
}

TEST_F(NetworkCmd, FailuresNameTheirStep) {
  fake_.on("GET", kEgressPath).reply(500, R"({"error": "egress store down"})");
  // All three commands read the list first, so a failing read gives them the same message. "set
  // --mode off" is among them because without rules it has to fetch the ones it keeps.
  for (auto args : std::vector<std::vector<std::string>>{{"show"}, {"add", "a.example"}, {"set", "--mode", "off"}}) {
    auto result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: get network: egress store down\n") << args[0];
  }
  fake_.on("PUT", kEgressPath).reply(403, R"({"error": "not allowed"})");
  // The read still fails with 500 at this point. Setting "allow" does not read the list, so it
  // gets as far as the save and reports that step.
  auto result = run({"set", "--mode", "allow"});
  EXPECT_EQ(result.err, "Error: set network: not allowed\n");
}

TEST_F(NetworkCmd, SetSendsTheRulesOrKeepsThemWhenSwitchingOff) {
  fake_.on("GET", kEgressPath).reply(200, kListed);
  fake_.on("PUT", kEgressPath).reply(200, R"({"project": "shop", "mode": "allow", "rules": []})");

  auto result = run({"set", "--mode", "allow", "--rule", "a.example,b.example:443", "--rule", "10.0.0.0/8/udp"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Project:  shop\nList:     allow: only the destinations below\n          (no destinations)\n");
  EXPECT_EQ(sentRules(), json::parse(R"({"mode": "allow", "rules": [
    {"target": "a.example,b.example", "port": 443}, {"target": "10.0.0.0/8", "proto": "udp"}]})"))
      << "commas do not split a rule";
  // A list given in full replaces the old one, so there is nothing to read.
  EXPECT_EQ(fake_.requests("GET", kEgressPath).size(), 0u);

  // Without --rule, "allow" saves an empty list and so drops the old rules; switching to "off"
  // below keeps them.
  ASSERT_EQ(run({"set", "--mode", "allow"}).status, 0);
  EXPECT_EQ(sentRules(), json::parse(R"({"mode": "allow", "rules": []})"));

  ASSERT_EQ(run({"set", "--mode", "off"}).status, 0);
  EXPECT_EQ(sentRules(), json::parse(R"({"mode": "off", "rules": [
    {"target": "Api.Example.com", "port": 443}, {"target": "2001:db8::/32", "proto": "tcp", "port": 443},
    {"target": "gone.example"}]})"));

  ASSERT_EQ(run({"set", "--mode", "Whatever", "--rule", "x.example"}).status, 0) << "the platform judges the mode";
  EXPECT_EQ(sentRules()["mode"], "Whatever");
}

TEST_F(NetworkCmd, BadRulesFailBeforeAnyRequest) {
  for (auto args : std::vector<std::vector<std::string>>{
           {"set", "--mode", "allow", "--rule", "x:0"}, {"add", "ok.example", "x:0"}, {"remove", "x:0"}}) {
    // In the add case a good rule comes before the bad one: all are parsed before anything is
    // sent, so no part of the command takes effect.
    auto result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: \"x:0\": port must be 1 to 65535\n") << args[0];
  }
  // Counts requests on every route, so not even the project lookup may have gone out.
  EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(NetworkCmd, AddAndRemoveEditTheCurrentListInItsMode) {
  fake_.on("GET", kEgressPath).reply(200, kListed);
  fake_.on("PUT", kEgressPath).reply(200, kListed);

  // Hosts match regardless of case, so api.example.com:443 counts as already listed and the stored
  // spelling stays. Only new.example is added: three rules become four.
  auto added = run({"add", "api.example.com:443", "new.example/tcp"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_TRUE(added.out.starts_with("Project:  shop\nList:     allow")) << added.out;
  EXPECT_EQ(sentRules(), json::parse(R"({"mode": "allow", "rules": [
    {"target": "Api.Example.com", "port": 443}, {"target": "2001:db8::/32", "proto": "tcp", "port": 443},
    {"target": "gone.example"}, {"target": "new.example", "proto": "tcp"}]})"));

  ASSERT_EQ(run({"add", "API.example.com:443"}).status, 0) << "saves even when nothing is new";
  EXPECT_EQ(sentRules()["rules"].size(), 3u);

  // One match is enough for remove to save; the name that is not listed is passed over silently.
  ASSERT_EQ(run({"remove", "[2001:DB8::/32]:443/tcp", "absent.example"}).status, 0);
  EXPECT_EQ(sentRules(), json::parse(R"({"mode": "allow", "rules": [
    {"target": "Api.Example.com", "port": 443}, {"target": "gone.example"}]})"));

  size_t saves = fake_.requests("PUT", kEgressPath).size();
  // A rule matches as a whole, so "gone.example:80" does not remove "gone.example", which has no
  // port. With no match at all the command fails and saves nothing.
  auto none = run({"remove", "absent.example", "gone.example:80"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "Error: none of these is on the list\n");
  EXPECT_EQ(fake_.requests("PUT", kEgressPath).size(), saves);
}

TEST_F(NetworkCmd, ProjectFlagMayComeBeforeTheCommandWords) {
  fake_.on("GET", kEgressPath).reply(200, R"({"project": "shop", "mode": "deny", "rules": []})");
  for (const auto& args : std::vector<std::vector<std::string>>{{"--project", "shop", "network", "show"},
                                                                {"network", "--project", "shop", "show"},
                                                                {"network", "--project=shop", "show"}}) {
    auto result = cli_.run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Project:  shop\n")) << result.out;
  }
}

TEST_F(NetworkCmd, ProjectIsRequiredAndLookedUp) {
  auto missing = cli_.run({"network", "show"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("\"project\""), std::string::npos) << missing.err;

  // The lookup goes by name, and a name that is not among the served projects ends with a hint on
  // how to create it.
  auto unknown = cli_.run({"network", "show", "--project", "other"});
  EXPECT_EQ(unknown.err,
            "Error: project \"other\" not found — create it first with: vornctl projects create other\n");
}

}  // namespace
}  // namespace vorn::cmd
