#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliRunner;
using testing::FakePlatform;

json entry(const std::string& action, const std::string& detail = "") {
  return {{"action", action}, {"actor", "ana@example.com"}, {"agent", ""},
          {"target", "web"},  {"detail", detail},           {"created_at", "2026-12-07T07:02:08Z"}};
}

// A page of the given number of entries of that action.
std::string page(size_t count, const std::string& action) {
  json entries = json::array();
  for (size_t i = 0; i < count; ++i) entries.push_back(entry(action, std::to_string(i)));
  return json({{"entries", entries}, {"total", 5000}}).dump();
}

std::string pageTarget(int offset) {
  return offset == 0 ? "/api/v1/audit?limit=100" : fmt::format("/api/v1/audit?limit=100&offset={}", offset);
}

class AuditCmd : public ::testing::Test {
 protected:
  AuditCmd() { cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t").env("TZ", "XST-5:30"); }

  std::vector<std::string> targets() const {
    std::vector<std::string> found;
    for (const auto& request : fake_.requests("GET", "/api/v1/audit")) found.push_back(request.target);
    return found;
  }

  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(AuditCmd, ShowsWhoDidWhatWithAgentsForTheirPeople) {
  fake_.on("GET", pageTarget(0)).reply(200, R"({"total": 5, "entries": [
    {"action": "deploy", "actor": "ana@example.com", "agent": "", "target": "web", "detail": "v3",
     "created_at": "2026-12-07T07:02:08Z"},
    {"action": "api.request", "actor": "ana@example.com", "agent": "", "target": "GET /x", "detail": "",
     "created_at": "2026-12-07T07:01:00Z"},
    {"action": "secret.set", "actor": "ana@example.com", "agent": "ci-bot", "target": "", "detail": "",
     "created_at": "2026-12-07T07:00:00Z"},
    {"action": "volume.delete", "actor": "", "agent": "helper\u001b[1m", "target": "data", "detail": "line\nbreak",
     "created_at": "not a time"},
    {"action": "member.add", "actor": "", "agent": "", "target": "bo", "detail": "",
     "created_at": "2026-12-06T20:00:00-05:00"}
  ]})");

  auto r = cli_.run({"audit"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "WHEN              ACTION         BY                                TARGET  DETAIL\n"
            "2026-12-07 12:32  deploy         ana@example.com                   web     v3\n"
            "2026-12-07 12:30  secret.set     agent ci-bot for ana@example.com  -       -\n"
            "not a time        volume.delete  agent helper\\x1b[1m for -         data    line\\nbreak\n"
            "2026-12-07 06:30  member.add     -                                 bo      -\n");

  r = cli_.run({"audit", "--all", "--limit", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "WHEN              ACTION       BY               TARGET  DETAIL\n"
            "2026-12-07 12:32  deploy       ana@example.com  web     v3\n"
            "2026-12-07 12:31  api.request  ana@example.com  GET /x  -\n");
  EXPECT_EQ(targets(), std::vector<std::string>(2, pageTarget(0)));
}

TEST_F(AuditCmd, ReadsPagesUntilEnoughAShortPageOrTheTenth) {
  struct Case {
    std::string name;
    std::vector<std::string> flags;
    std::vector<std::string> pages;  // in turn; the last one repeats
    size_t pagesRead;
    size_t rows;
  } cases[] = {
      {"only request entries", {}, {page(100, "api.request")}, 10, 0},
      {"a limit of 0 means 20", {"--limit", "0"}, {page(100, "deploy")}, 1, 20},
      {"a negative limit means 20", {"--limit", "-4"}, {page(100, "deploy")}, 1, 20},
      {"a short page ends the log", {"--limit", "50"}, {page(100, "api.request"), page(3, "deploy")}, 2, 3},
      {"more than the ten pages hold", {"--all", "--limit", "5000"}, {page(100, "api.request")}, 10, 1000},
      {"enough on the second page", {"--limit", "150"}, {page(100, "deploy")}, 2, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    auto& route = fake.on("GET", "/api/v1/audit");
    for (const auto& reply : c.pages) route.reply(200, reply);
    CliRunner cli;
    cli.env("VORN_API_URL", fake.url()).env("VORN_TOKEN", "t");
    std::vector<std::string> args = {"audit"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = cli.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.pagesRead; ++i) expected.push_back(pageTarget(static_cast<int>(i) * 100));
    std::vector<std::string> read;
    for (const auto& request : fake.requests()) read.push_back(request.target);
    EXPECT_EQ(read, expected);
    if (c.rows == 0) {
      EXPECT_EQ(r.out, "Nothing to show in the audit log.\n");
    } else {
      EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.rows + 1);
    }
  }
}

TEST_F(AuditCmd, AFailedPageOrOutputShowsNothingPartial) {
  fake_.on("GET", pageTarget(0)).reply(200, page(100, "deploy"));
  fake_.on("GET", pageTarget(100)).reply(403, R"({"error": "admin role needed"})");
  auto r = cli_.run({"audit", "--limit", "120"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: audit: admin role needed\n");

  cli_.outputTo("/dev/full");
  r = cli_.run({"audit"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: write output: no space left on device\n");
}

}  // namespace
}  // namespace vorn::cmd
