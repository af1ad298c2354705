/*
 * Draws a heading with the range and replica count, then one line per series. The number format
 * and the sparkline come from functions in m.opt, and a missing one leaves its part blank.
 */
#include "tui/views/metrics.h"

#include <fmt/format.h>

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/state/visible.h"
#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

constexpr int kSparkWidth = 40;

std::string seriesLine(const Model& m, const client::MetricSeries& series) {
  std::vector<double> values;
  for (const client::MetricPoint& point : series.points) values.push_back(point.v);
  // Taking the last value needs at least one point, which viewMetrics ensures by skipping series
  // without points.
  std::string value = m.opt.format ? screenText(m.opt.format(values.back(), series.unit)) : std::string();
  std::string spark = m.opt.spark ? screenText(m.opt.spark(values, kSparkWidth)) : std::string();
  return padRight(screenText(series.name), 28) + " " + padLeft(value, 12) + "  " + spark;
}

}  // namespace

// The series of the range with points, each with its last value and a sparkline.
Lines viewMetrics(const Model& m) {
  if (!m.metrics || m.metrics->series.empty()) return {styled(Style::dim, "No metrics.")};
  Lines lines{styled(Style::dim, "last " + screenText(m.metrics->range)) +
              fmt::format(", {} replica(s)", m.metrics->allocations)};
  for (const client::MetricSeries& series : m.metrics->series) {
    // The heading stays even when the filter drops every series.
    if (series.points.empty() || !match(m, series.name)) continue;
    lines.push_back(seriesLine(m, series));
  }
  return lines;
}

}  // namespace vorn::tui
