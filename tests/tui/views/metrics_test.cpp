/*
 * Checks how viewMetrics turns a model into lines: a notice while the model has no metrics,
 * otherwise a heading and one row for a series that has points and passes the filter. Stubs in the
 * options stand in for formatting and sparklines, so the expected rows reveal the values and the
 * width handed to them.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tui/models.h"
#include "tui/terminal/cells.h"
#include "tui/views/metrics.h"

namespace vorn::testing {
namespace {

TEST(MetricsTest, EachSeriesShowsItsLastValueAndSparklineThroughTheOptions) {
  tui::Options opt;
  opt.format = [](double value, const std::string& unit) { return fmt::format("{:g} {}", value, unit); };
  opt.spark = [](const std::vector<double>& values, int width) {
    return fmt::format("{} points in {}", values.size(), width);
  };
  tui::Model m = tui::newModel(nullptr, std::move(opt));
  m.screen = tui::Screen::app;
  m.tab = 2;
  EXPECT_EQ(tui::plainText(tui::viewMetrics(m).at(0)), "No metrics.");

  m.metrics = client::DeploymentMetrics{.allocations = 2,
                                        .range = "6h",
                                        .series = {{.name = "cpu", .unit = "percent", .points = {{1, 10}, {2, 12.5}}},
                                                   {.name = "idle", .unit = "percent", .points = {}},
                                                   {.name = "memory", .unit = "by\x1b[2Jtes", .points = {{1, 3}}}}};
  std::vector<std::string> lines;
  for (const std::string& line : tui::viewMetrics(m)) lines.push_back(tui::plainText(line));
  // Value text starts at column 29 in both rows (3 + 26 and 6 + 23), and the unit's escape byte
  // must come out as visible characters.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "last 6h, 2 replica(s)",
                       "cpu" + std::string(26, ' ') + "12.5 percent  2 points in 40",
                       "memory" + std::string(23, ' ') + "3 by\\x1b[2Jtes  1 points in 40",
                   }));
  m.filter = "mem";
  EXPECT_EQ(tui::viewMetrics(m).size(), 2u);
  // Only the heading remains, as idle has no points and the filter is still "mem".
  m.metrics->series = {{.name = "idle"}};
  EXPECT_EQ(tui::viewMetrics(m).size(), 1u);
}

}  // namespace
}  // namespace vorn::testing
