/*
 * Runs deployments metrics against a fake platform and compares the table it prints. The fixture
 * points the command at the fake and answers the project list, because the name shop has to become
 * p1 before the metrics path can be asked for. A test then sets the reply for that path, calls run
 * and checks the exit status and the text.
 */
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::FakePlatform;

const std::string kMetricsPath = "/api/v1/projects/p1/deployments/web/metrics";

class MetricsCmd : public ::testing::Test {
 protected:
  MetricsCmd() {
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
  }

  testing::CliResult run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"deployments", "metrics", "web", "--project", "shop"};
    args.insert(args.end(), extra.begin(), extra.end());
    return cli_.run(args);
  }

  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(MetricsCmd, ShowsNowAverageMaxAndCourseBySeriesUnit) {
  // The mean of 10, 20 and 12.34 is 14.11, shown as 14.1. 12.34 lies about a quarter of the way
  // from 10 to 20 and draws the second-lowest block. A series without points keeps its row, with
  // dashes, and the escape character in its name is printed as text.
  fake_.on("GET", kMetricsPath).reply(200, R"({"allocations": 2, "range": "1h", "step_seconds": 60, "series": [
    {"name": "cpu", "unit": "percent", "points": [{"T": 1, "V": 10}, {"T": 2, "V": 20}, {"T": 3, "V": 12.34}]},
    {"name": "memory", "unit": "bytes", "points": [{"T": 1, "V": 1048576}, {"T": 2, "V": 1572864}]},
    {"name": "net\u001b[2J", "unit": "bytes_per_second", "points": []},
    {"name": "drift", "unit": "celsius", "points": [{"T": 1, "V": -3}, {"T": 2, "V": -1}]}
  ]})");
  auto r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "web over the last 1h, 2 running instance(s)\n"
            "\n"
            "METRIC      NOW      AVERAGE  MAX      COURSE\n"
            "cpu         12.3 %   14.1 %   20.0 %   \u2581\u2588\u2582\n"
            "memory      1.5 MiB  1.2 MiB  1.5 MiB  \u2581\u2588\n"
            "net\\x1b[2J  -        -        -        no data yet\n"
            "drift       -1.00    -2.00    0.00     \u2581\u2588\n");
  EXPECT_EQ(fake_.lastRequest("GET", kMetricsPath).query, "");
}

TEST_F(MetricsCmd, PassesTheRangeAndNamesTheFailedStep) {
  // A null series list leaves just the heading, and the missing allocations count as 0. The route
  // is kept so that the same path can answer 404 further down.
  auto& route = fake_.on("GET", kMetricsPath + "?range=24h").reply(200, R"({"range": "24h", "series": null})");
  auto r = run({"--range", "24h"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "web over the last 24h, 0 running instance(s)\n\nMETRIC  NOW  AVERAGE  MAX  COURSE\n");

  route.reply(404, R"({"error": "deployment not found"})");
  r = run({"--range", "24h"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: metrics: deployment not found\n");
}

TEST_F(MetricsCmd, ValuesAtTheEndsOfTheDoubleRangeStayNumbers) {
  // Two of these values add up to 3.4e308, beyond the double limit of about 1.8e308, and so does
  // the distance from the lowest to the highest. A plain sum or difference would become inf.
  fake_.on("GET", kMetricsPath).reply(200, R"({"allocations": 1, "range": "1h", "series": [
    {"name": "big", "unit": "percent", "points": [{"V": 1.7e308}, {"V": 1.7e308}, {"V": -1.7e308}, {"V": 1.7e308}]}
  ]})");
  auto r = run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("inf"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\u2588\u2588\u2581\u2588\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vorn::cmd
