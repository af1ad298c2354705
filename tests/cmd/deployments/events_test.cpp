/*
 * Tests the events command: the query it sends, the table it prints and the error it reports. The
 * fixture sets up the project look-up and a time zone, and each test then registers the events
 * reply it needs. Output is compared whole, so column widths, time conversion, dashes for empty
 * fields and the closing hint are all pinned together.
 */
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;

const std::string kEventsPath = "/api/v1/projects/p1/deployments/web/events";

class EventsCmd : public ::testing::Test {
 protected:
  // A POSIX TZ offset counts westward, so the minus sign puts this zone 5 h 30 min ahead of UTC.
  EventsCmd() {
    // Half an hour off UTC, so the minutes show the conversion too.
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t").env("TZ", "XST-5:30");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
  }

  testing::CliResult run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"deployments", "events", "web", "--project", "shop"};
    args.insert(args.end(), extra.begin(), extra.end());
    return cli_.run(args);
  }

  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(EventsCmd, ListsEventsInLocalTimeAndPointsToMore) {
  // 07:02 UTC becomes 12:32, while "yesterday" cannot be parsed and is shown as sent. The closing
  // hint appears because the total of 12 exceeds the 2 events returned.
  fake_.on("GET", kEventsPath + "?limit=2").reply(200, R"({"total": 12, "events": [
    {"id": "e2", "action": "restart", "outcome": "ok", "actor": "ana@example.com", "detail": "",
     "created_at": "2026-12-07T07:02:08Z"},
    {"id": "e1", "action": "resize", "outcome": "failed", "actor": "", "detail": "vcpu 2\u001b[0m",
     "vcpu": 2, "memory_mb": 512, "created_at": "yesterday"}
  ]})");
  auto r = run({"--limit", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "WHEN              ACTION   OUTCOME  BY               DETAIL\n"
            "2026-12-07 12:32  restart  ok       ana@example.com  -\n"
            "yesterday         resize   failed   -                vcpu 2\\x1b[0m\n"
            "\n"
            "Showing 2 of 12. More with --limit.\n");
}

TEST_F(EventsCmd, AllShownOrNoneRecorded) {
  // Without a flag the limit is 20; zero or a negative number drops the query altogether. In the
  // first row midnight at +01:00 is 23:00 UTC the day before, which prints as 04:30 on 1 January.
  // The last row shows that an empty list decides the message, even with a total of 3.
  struct Case {
    std::vector<std::string> flags;
    std::string target;
    std::string reply;
    std::string out;
  } cases[] = {
      {{},
       kEventsPath + "?limit=20",
       R"({"total": 1, "events": [{"action": "start", "outcome": "ok", "created_at": "2026-01-01T00:00:00+01:00"}]})",
       "WHEN              ACTION  OUTCOME  BY  DETAIL\n2026-01-01 04:30  start   ok       -   -\n"},
      {{"--limit", "0"}, kEventsPath, R"({"total": 0, "events": null})", "web has no recorded events yet.\n"},
      {{"--limit", "-1"}, kEventsPath, R"({"total": 3, "events": []})", "web has no recorded events yet.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The last two rows register the same target and each expects one hit, so every registration
    // has to count from zero.
    auto& route = fake_.on("GET", c.target).reply(200, c.reply);
    auto r = run(c.flags);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(route.hits(), 1);
    // Looks requests up by the bare path and then compares the full target, so an unwanted or
    // missing limit shows.
    EXPECT_EQ(fake_.requests("GET", kEventsPath).back().target, c.target);
  }
}

TEST_F(EventsCmd, NamesTheFailedStep) {
  // The default run asks with ?limit=20, so a route registered without a query has to match that
  // request too.
  fake_.on("GET", kEventsPath).reply(500, R"({"error": "events store unavailable"})");
  auto r = run();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: events: events store unavailable\n");
}

}  // namespace
}  // namespace vorn::cmd
