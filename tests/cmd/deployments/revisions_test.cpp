/*
 * Runs deployments revisions against the fake platform and compares the history table, the hint
 * about further revisions and the errors. The path hangs off the web app path of the shared
 * fixture. A test sets the reply there, runs the command and, where the limit matters, reads back
 * the query that was sent, so both the question and the display of the answer are covered.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

class DeploymentRevisionsCmd : public DeploymentsCmd {
 protected:
  const std::string revisionsPath_ = kWebPath + "/revisions";
};

// The rows differ in what needs reshaping: ids of more and fewer than eight characters, images
// with and without a registry path, an empty author, and times with an offset, a fraction or no
// readable date.
constexpr const char* kThreeRevisions = R"({"total": 3, "revisions": [
  {"id": "rev-0001aaaa1111", "image": "reg.example/acme/web:v3", "cpu": 1, "memory_mb": 512, "replicas": 2,
   "current": true, "created_by": "ana@example.com", "created_at": "2026-12-07T07:02:08Z"},
  {"id": "abcd1234", "image": "web:v2", "cpu": 2, "memory_mb": 1024, "replicas": 1,
   "created_by": "", "created_at": "2026-12-06T23:30:00.5+01:00"},
  {"id": "r3", "image": "reg.example/acme/web:v1", "cpu": 1, "memory_mb": 256, "replicas": 1,
   "created_by": "deploy-bot", "created_at": "last week"}
]})";

// Long ids are cut to their last eight characters and images to the part after the last slash.
// 23:30 at +01:00 is 22:30 UTC, hence 01:30 on the next day in the zone of the run. A time that
// cannot be parsed is printed as it came.
TEST_F(DeploymentRevisionsCmd, ListsTheHistoryNewestFirstWithTheRunningOneMarked) {
  fake_.on("GET", revisionsPath_).reply(200, kThreeRevisions);
  auto r = run({"revisions", "web"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Times in the zone of the run (three hours ahead of UTC).
  EXPECT_EQ(r.out,
            "   REVISION  IMAGE   CPU  MEM(MB)  REPLICAS  BY               WHEN\n"
            "*  aaaa1111  web:v3  1    512      2         ana@example.com  2026-12-07 10:02\n"
            "   abcd1234  web:v2  2    1024     1         -                2026-12-07 01:30\n"
            "   r3        web:v1  1    256      1         deploy-bot       last week\n");
  EXPECT_EQ(fake_.lastRequest("GET", revisionsPath_).query, "limit=20");
}

// The hint appears when total exceeds the two rows returned: 5 brings it, 2 and 0 do not. A limit
// of 0 sends no limit parameter.
TEST_F(DeploymentRevisionsCmd, TellsWhenMoreExistThanWereShown) {
  struct Case {
    std::vector<std::string> flags;
    std::string query;
    int total;
    std::string tail;
  } cases[] = {
      {{"--limit", "2"}, "limit=2", 5, "\nShowing 2 of 5. More with --limit.\n"},
      {{"--limit", "2"}, "limit=2", 2, ""},
      {{"--limit", "0"}, "", 0, ""},
  };
  // The mark follows the current flag and not the position, here the second row. Missing numbers
  // print as 0 and a missing author as a dash.
  const std::string table =
      "   REVISION  IMAGE  CPU  MEM(MB)  REPLICAS  BY  WHEN\n"
      "   r5               0    0        0         -   \n"
      "*  r4               0    0        0         -   \n";
  auto& route = fake_.on("GET", revisionsPath_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    route.reply(200, fmt::format(R"({{"total": {}, "revisions": [{{"id": "r5"}}, {{"id": "r4", "current": true}}]}})",
                                 c.total));
    std::vector<std::string> words = {"revisions", "web"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    auto r = run(words);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, table + c.tail);
    EXPECT_EQ(fake_.lastRequest("GET", revisionsPath_).query, c.query);
  }
}

TEST_F(DeploymentRevisionsCmd, AnAppWithoutHistorySaysSo) {
  auto& route = fake_.on("GET", revisionsPath_);
  for (const char* reply : {R"({"total": 0, "revisions": []})", R"({"total": 0, "revisions": null})"}) {
    route.reply(200, reply);
    auto r = run({"revisions", "web"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "web has no revisions yet.\n");
  }
}

TEST_F(DeploymentRevisionsCmd, RefusesALimitBeyondWhatTheRequestHoldsAndNamesAFailure) {
  // This number is 2 to the power of 63, one more than a signed 64-bit integer holds. It is
  // refused before even the project list is read.
  auto refused = run({"revisions", "web", "--limit", "9223372036854775808"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "Error: invalid argument \"9223372036854775808\" for \"--limit\" flag: not a whole number in range\n");
  EXPECT_TRUE(fake_.requests().empty());

  fake_.on("GET", revisionsPath_).reply(500, R"({"error": "history store down"})");
  auto failed = run({"revisions", "web"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list revisions: history store down\n");
}

}  // namespace
}  // namespace vorn::cmd
