/*
 * Runs the domains commands list, challenge and verify against a fake platform. list builds its
 * table from the deployments, with no request for domains of its own, while challenge and verify
 * print the DNS records to add and whether the domain is verified. The fixture answers the project
 * list, and run wraps the words of a test with the command group and the project. The tests
 * compare the complete output, since the instructions are meant to be copied by a person.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cmd/platform_paths.h"
#include "cmd/shared/build_settings.h"
#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;

// The query is part of the route, so a challenge for another domain would not get this reply.
constexpr const char* kChallenge = "/api/v1/projects/p1/domains/challenge?domain=www.shop.test";
constexpr const char* kVerify = "/api/v1/projects/p1/domains/verify";

constexpr const char* kUnverified = R"({"domain": "www.shop.test", "record_type": "TXT",
  "record_name": "_vorn-challenge.www.shop.test", "record_value": "vorn-verification=abc", "verified": false})";

class DomainsCmd : public ::testing::Test {
 protected:
  DomainsCmd() {
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
  }

  testing::CliResult run(std::vector<std::string> args) {
    // The group goes in front and the project flag at the end, which leaves the test's own words
    // together in between.
    args.insert(args.begin(), "domains");
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args);
  }

  FakePlatform fake_;
  CliRunner cli_;
};

// For shop the deployment of February beats that of January. With equal times, as for blog, the
// first in the reply wins. The label with dashes is split at commas, trimmed and freed of empty
// parts. It hides the label with dots even when it holds only blanks, as for db, while worker has
// just the dotted one. An empty hostname gives no platform row. Rows are sorted by domain in byte
// order, so the capital Z precedes the small letters.
TEST_F(DomainsCmd, ListShowsTheAddressesOfTheNewestDeploymentOfEachApp) {
  fake_.on("GET", kDeploymentsPath).reply(200, R"([
    {"app_name": "shop", "hostname": "shop.vorn.app", "created_at": "2026-02-01T00:00:00Z",
     "labels": {"vorn-custom-domains": " www.shop.test , ,api.shop.test,, ", "vorn.custom_domains": "old.shop.test"}},
    {"app_name": "shop", "hostname": "old.vorn.app", "created_at": "2026-01-01T00:00:00Z",
     "labels": {"vorn-custom-domains": "old.shop.test"}},
    {"app_name": "blog", "hostname": "blog-first.vorn.app", "created_at": "2026-03-01T00:00:00Z"},
    {"app_name": "blog", "hostname": "blog-second.vorn.app", "created_at": "2026-03-01T00:00:00Z"},
    {"app_name": "worker", "hostname": "", "labels": {"vorn.custom_domains": "b.worker.test"}},
    {"app_name": "db", "labels": {"vorn-custom-domains": " , ,", "vorn.custom_domains": "never.test"}},
    {"app_name": "odd", "hostname": "Z\u001b[2J.vorn.app"}
  ])");
  auto result = run({"list"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "DOMAIN               APP     KIND\n"
            "Z\\x1b[2J.vorn.app    odd     platform\n"
            "api.shop.test        shop    custom\n"
            "b.worker.test        worker  custom\n"
            "blog-first.vorn.app  blog    platform\n"
            "shop.vorn.app        shop    platform\n"
            "www.shop.test        shop    custom\n");
}

TEST_F(DomainsCmd, ListWithoutAddressesSaysHowAppsGetOne) {
  // The two replies are used in turn: one app without an address, then null in place of a list.
  // Both must lead to the same sentence.
  fake_.on("GET", kDeploymentsPath).reply(200, R"([{"app_name": "worker", "hostname": ""}])").reply(200, "null");
  for (int i = 0; i < 2; ++i) {
    auto result = run({"list"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "No addresses. Apps get one when they are deployed with a port.\n");
  }
}

TEST_F(DomainsCmd, ChallengeShowsTheRecordsUntilTheDomainIsVerified) {
  // The CNAME advice comes first in both states, because a domain can be verified before it points
  // at the platform.
  const std::string cname = fmt::format("Point it at the platform (if not done yet):\n\n  CNAME  www.shop.test  {}\n\n",
                                        build::IngressHost);
  // The second reply also carries a record, n and v, which must not appear once verified is true.
  fake_.on("GET", kChallenge)
      .reply(200, kUnverified)
      .reply(200, R"({"domain": "www.shop.test", "record_type": "TXT", "record_name": "n", "record_value": "v",
                      "verified": true})");
  auto pending = run({"challenge", "www.shop.test"});
  EXPECT_EQ(pending.status, 0) << pending.err;
  EXPECT_EQ(pending.out, cname +
                             "www.shop.test is not verified yet. Add this record at your DNS provider:\n\n"
                             "  TXT  _vorn-challenge.www.shop.test  vorn-verification=abc\n\n"
                             "then run: vornctl domains verify www.shop.test --project <project>\n");
  auto verified = run({"challenge", "www.shop.test"});
  EXPECT_EQ(verified.out, cname + "www.shop.test is verified.\n");
}

// A bare domain is answered without a DNS look-up, so this output does not depend on a name
// server. The CNAME line is still printed at the top, and the explanation follows the verified
// line.
TEST_F(DomainsCmd, VerifyOfABareDomainExplainsWhyItCannotBeACNAME) {
  fake_.on("POST", kVerify).reply(200, R"({"domain": "shop.test", "record_type": "TXT",
    "record_name": "_vorn-challenge.shop.test", "record_value": "vorn-verification=abc", "verified": true})");
  auto result = run({"verify", "shop.test"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, fmt::format("Point it at the platform (if not done yet):\n\n  CNAME  shop.test  {}\n\n"
                                    "shop.test is verified.\n\n"
                                    "shop.test is a bare domain and cannot be a CNAME. Use a subdomain such as "
                                    "www.shop.test.\n",
                                    build::IngressHost));
  // The body is compared as a whole, so a further field beside domain would fail the test.
  EXPECT_EQ(nlohmann::json::parse(fake_.lastRequest("POST", kVerify).body), nlohmann::json({{"domain", "shop.test"}}));
}

TEST_F(DomainsCmd, FailuresNameTheirStep) {
  fake_.on("GET", kDeploymentsPath).reply(500, R"({"error": "store down"})");
  fake_.on("GET", kChallenge).reply(404, R"({"error": "no such domain"})");
  fake_.on("POST", kVerify).reply(422, R"({"error": "not in vorn.toml"})");
  // The prefix names the step and the rest is the platform's own message. The output has to stay
  // empty, so challenge and verify may not print the CNAME advice before the platform has
  // answered.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"list"}, "Error: list deployments: store down\n"},
      {{"challenge", "www.shop.test"}, "Error: domain challenge: no such domain\n"},
      {{"verify", "www.shop.test"}, "Error: verify domain: not in vorn.toml\n"},
  };
  for (const auto& c : cases) {
    auto result = run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[0];
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace vorn::cmd
