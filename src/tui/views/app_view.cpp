/*
 * Stacks the app's summary, a blank row and the open tab's body into one list of lines. The
 * summary is built first because its height varies, and the log view needs that height to size its
 * window.
 */
#include "tui/views/app_view.h"

#include <fmt/format.h>

#include "tui/draw/screen_text.h"
#include "tui/draw/style.h"
#include "tui/draw/value_text.h"
#include "tui/views/events.h"
#include "tui/views/logs.h"
#include "tui/views/metrics.h"

namespace vorn::tui {

namespace {

// A tab number other than 1 or 2 shows the logs, the one body that takes above.
Lines tabBody(const Model& m, int above) {
  switch (m.tab) {
    case 1:
      return viewEvents(m);
    case 2:
      return viewMetrics(m);
    default:
      return viewLogs(m, above);
  }
}

}  // namespace

// The labels are padded so that every value starts in column 9.
Lines viewApp(const Model& m) {
  const client::Deployment& app = m.app;
  std::string status = "Status   " + statusText(app.status);
  if (m.status) {
    status += "  runtime " + screenText(m.status->nomadStatus) + ", " +
              (m.status->healthy ? styled(Style::ok, "healthy") : styled(Style::err, "unhealthy"));
  }
  Lines lines{status, "Image    " + screenText(app.image),
              fmt::format("Size     {} CPU, {} MB, replicas {} to {}", app.cpu, app.memoryMB, app.minReplicas,
                          app.maxReplicas)};
  if (!app.hostname.empty()) lines.push_back("URL      https://" + screenText(app.hostname));
  // A default time_point stands for no update time.
  if (m.updated != std::chrono::system_clock::time_point{}) {
    lines.push_back(styled(Style::dim, "updated " + clockTime(m.updated)));
  }
  lines.emplace_back();
  // Counted with the blank row: 4 without URL and update time, 6 with both.
  Lines body = tabBody(m, static_cast<int>(lines.size()));
  lines.insert(lines.end(), body.begin(), body.end());
  return lines;
}

}  // namespace vorn::tui
