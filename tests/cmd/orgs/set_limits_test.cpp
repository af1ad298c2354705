/*
 * Runs orgs set-limits through CliRunner against a FakePlatform and checks the PATCH it sends,
 * what it prints and its exit status. Without --org the command first asks /api/v1/orgs/me for the
 * id to put into the path; with --org it uses the given value and skips that request. The table
 * tests build a new fake and a new runner for each case, so hit counts and recorded requests start
 * from zero.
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

constexpr const char* kLimits =
    R"({"ID": "o1", "Name": "Acme\u0007", "MaxProjects": 5, "VmCap": 0, "MaxCpu": 4, "MaxMemoryMb": 8192})";
// The name, the id and the zitadel_id all differ, so a header of z2 proves that the name beta was
// translated into the zitadel_id.
constexpr const char* kMyOrgs = R"({"orgs": [{"id": "o2", "zitadel_id": "z2", "name": "beta", "role": "admin"}]})";

// A limit that is not given must be missing from the body and not sent as zero, while an explicit
// 0 or -1 is sent as it is. 2147483647 is the largest signed 32-bit value and still passes. The
// slash in a/b must become %2F, or it would split the path into one more segment.
TEST(OrgsSetLimits, SendsExactlyTheGivenLimitsToTheTarget) {
  struct Case {
    std::vector<std::string> flags;
    std::string path;
    json body;
    bool asksForOwnOrg;
  } cases[] = {
      {{"--vm-cap", "0"}, "/api/v1/orgs/o1/limits", {{"vm_cap", 0}}, true},
      {{"--org", "abc", "--max-cpu", "4", "--max-memory-mb", "8192"},
       "/api/v1/orgs/abc/limits",
       {{"max_cpu", 4}, {"max_memory_mb", 8192}},
       false},
      {{"--max-projects", "5", "--vm-cap", "3", "--max-cpu", "-1", "--max-memory-mb", "2147483647"},
       "/api/v1/orgs/o1/limits",
       {{"max_projects", 5}, {"vm_cap", 3}, {"max_cpu", -1}, {"max_memory_mb", 2147483647}},
       true},
      {{"--org", "a/b", "--max-projects", "0"}, "/api/v1/orgs/a%2Fb/limits", {{"max_projects", 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FakePlatform fake;
    // Optional because the cases with --org leave this route unused; the hit count at the end pins
    // down which cases ask it.
    auto& me = fake.on("GET", "/api/v1/orgs/me").reply(200, R"({"ID": "o1", "Name": "Acme"})").optional();
    fake.on("PATCH", c.path).reply(200, kLimits);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"orgs", "set-limits"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Org:            Acme\\x07 (o1)\n"
              "Max projects:   5\n"
              "VM cap:         0\n"
              "Max CPU:        4\n"
              "Max memory MB:  8192\n");
    // Comparing parsed JSON ignores the order of the keys but still fails on an extra or missing
    // one.
    EXPECT_EQ(json::parse(fake.lastRequest("PATCH", c.path).body), c.body);
    EXPECT_EQ(me.hits(), c.asksForOwnOrg ? 1 : 0);
  }
}

// Pins the order of the checks: flag values first, then the own organisation, then the need for at
// least one limit. No flags with a 403 gives the lookup error and not the missing limit, so the
// lookup runs earlier. 2147483648 is one too large and fails during parsing, before any request.
TEST(OrgsSetLimits, LooksUpTheOwnOrgBeforeRequiringALimit) {
  const std::string none = "Error: at least one of --max-projects, --vm-cap, --max-cpu, --max-memory-mb is required\n";
  struct Case {
    std::vector<std::string> flags;
    int meStatus;
    std::string err;
    int meHits;
  } cases[] = {
      {{}, 200, none, 1},
      {{"--org", "abc"}, 200, none, 0},
      {{}, 403, "Error: get org: denied\n", 1},
      {{"--vm-cap", "1"}, 403, "Error: get org: denied\n", 1},
      {{"--vm-cap", "2147483648"}, 200,
       "Error: invalid argument \"2147483648\" for \"--vm-cap\" flag: not a whole number in range\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags));
    FakePlatform fake;
    auto& me = fake.on("GET", "/api/v1/orgs/me")
                   .reply(c.meStatus, c.meStatus == 200 ? R"({"ID": "o1"})" : R"({"error": "denied"})")
                   .optional();
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    std::vector<std::string> args = {"orgs", "set-limits"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(me.hits(), c.meHits);
    EXPECT_EQ(fake.requests().size(), static_cast<size_t>(c.meHits)) << "no change is sent";
  }
}

// --org only picks the organisation in the path, while the X-Vorn-Org header follows VORN_ORG.
// With beta selected, the command reads /api/v1/orgs/mine, finds z2 and sends that, yet the path
// still names abc.
TEST(OrgsSetLimits, OwnOrgFlagDoesNotChooseTheOrgActedAs) {
  struct Case {
    const char* name;
    std::string vornOrg;
    std::string header;
  } cases[] = {
      {"no organisation selected", "", ""},
      {"VORN_ORG still selects", "beta", "z2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    auto& mine = fake.on("GET", "/api/v1/orgs/mine").reply(200, kMyOrgs).optional();
    fake.on("PATCH", "/api/v1/orgs/abc/limits").reply(200, kLimits);
    CliRunner cli;
    SignedInCommandTest::signIn(cli, fake);
    if (!c.vornOrg.empty()) cli.env("VORN_ORG", c.vornOrg);
    auto r = cli.run({"orgs", "set-limits", "--org", "abc", "--vm-cap", "2"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto sent = fake.lastRequest("PATCH", "/api/v1/orgs/abc/limits");
    EXPECT_EQ(sent.hasHeader("X-Vorn-Org"), !c.header.empty());
    // Without a selected organisation an empty string is expected here, so the hasHeader check
    // above is what tells a missing header from an empty one.
    EXPECT_EQ(sent.header("X-Vorn-Org"), c.header);
    EXPECT_EQ(mine.hits(), c.vornOrg.empty() ? 0 : 1) << "abc is never looked up as an org to act in";
  }
}

// The platform's own text must follow the name of the step that failed. No route for the own
// organisation is set up, since --org already gives the target.
TEST(OrgsSetLimits, PlatformRefusalNamesTheStep) {
  FakePlatform fake;
  fake.on("PATCH", "/api/v1/orgs/abc/limits").reply(403, R"({"error": "not an instance admin"})");
  CliRunner cli;
  SignedInCommandTest::signIn(cli, fake);
  auto r = cli.run({"orgs", "set-limits", "--org", "abc", "--max-projects", "9"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: update org limits: not an instance admin\n");
}

}  // namespace
}  // namespace vorn::cmd
