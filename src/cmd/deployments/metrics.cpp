/*
 * Shows the resource usage of a deployment over a time range, one table row for each metric
 * series. The callback fetches the metrics with the --range text, printMetrics writes a heading
 * and the table, and seriesRow reduces a series to its latest, average and highest value plus a
 * small chart.
 */
#include <algorithm>
#include <ostream>
#include <vector>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/metric_format.h"
#include "base/table_writer.h"
#include "client/client.h"
#include "cmd/deployments/deployments.h"
#include "cmd/shared/project_command.h"

namespace vorn::cmd {

namespace {

// Width handed to the sparkline in the last column; it is the same for each series, whatever its
// number of points.
constexpr int kCourseWidth = 24;

// The latest value is taken from the end of the list, so the points must arrive oldest first.
// Points 2, 4, 3 give 3 as the current value and 4 as the maximum.
std::vector<std::string> seriesRow(const client::MetricSeries& series) {
  std::string name = text::visible(series.name);
  // This early return also guards the code below: back() on an empty vector is undefined
  // behaviour.
  if (series.points.empty()) return {name, "-", "-", "-", "no data yet"};
  std::vector<double> values;
  values.reserve(series.points.size());
  for (const auto& point : series.points) values.push_back(point.v);
  // The highest is searched from 0, so a series below 0 shows 0.
  double highest = 0;
  for (double v : values) highest = std::max(highest, v);
  return {name, metrics::formatMetric(series.unit, values.back()),
          metrics::formatMetric(series.unit, metrics::average(values)), metrics::formatMetric(series.unit, highest),
          metrics::sparkline(values, kCourseWidth)};
}

void printMetrics(std::ostream& out, const std::string& app, const client::DeploymentMetrics& metrics) {
  // The range is the one named in the reply, so the heading still tells the period when no --range
  // was given.
  out << fmt::format("{} over the last {}, {} running instance(s)\n\n", text::visible(app), text::visible(metrics.range),
                     metrics.allocations);
  TableWriter table(out);
  table.row({"METRIC", "NOW", "AVERAGE", "MAX", "COURSE"});
  for (const auto& series : metrics.series) table.row(seriesRow(series));
  table.flush();
}

}  // namespace

std::unique_ptr<cli::Command> deploymentsMetricsCmd(session::DepsPtr deps) {
  // Stays empty without the flag and is passed on like that; no default range is filled in here.
  auto range = std::make_shared<std::string>();
  auto cmd = appCommand(
      deps,
      {.use = "metrics <app>",
       .shortHelp = "Show CPU, memory and network usage of a deployment",
       .longHelp = "Shows what a deployment used over a range: the latest value, the average and\n"
                   "the highest, and a small chart of the course. The usage is summed over all\n"
                   "running instances.\n"
                   "\n"
                   "  vornctl deployments metrics my-app --project my-project\n"
                   "  vornctl deployments metrics my-app --project my-project --range 24h\n"
                   "\n"
                   "Ranges: 1h, 6h, 24h, 7d, 30d."},
      [deps, range](cli::Command& cmd, const cli::Args& args, const client::Project& project) {
        const std::string& app = args[0];
        auto metrics = withStep(
            "metrics", [&] { return deps->client->getDeploymentMetrics(cmd.context(), project.id, app, *range); });
        printMetrics(cmd.out(), app, metrics);
      });
  cmd->flags().addText("range", 0, range.get(), "", "How far back: 1h, 6h, 24h, 7d or 30d (default 1h)");
  return cmd;
}

}  // namespace vorn::cmd
