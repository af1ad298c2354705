/*
 * Builds the tables about one app of the open project. appTables maps each tab name to a closure
 * from appTable that holds the shared client and one reader function, and nothing is requested
 * until that closure is called with a context, project and app. The reader then makes one client
 * call and turns each item of the reply into a row of strings. No rows are kept between calls, so
 * loading a tab again asks the platform again.
 */
#include <chrono>
#include <string>

#include "base/duration.h"
#include "base/local_time.h"
#include "base/metric_format.h"
#include "base/short_forms.h"
#include "client/client.h"
#include "cmd/tui/table_cells.h"
#include "cmd/tui/tables.h"

namespace vorn::cmd {

namespace {

using text::when;

// The view has no paging: these tables show the newest entries only.
constexpr int64_t kNewestEntries = 50;

tui::Table revisionsTable(const Context& ctx, client::Client& client, const std::string& projectID,
                          const std::string& app) {
  // Cells are matched to headers by position alone, so a new column goes at the same place in both
  // lists. The last header is blank because its cell holds just the marker "current" or nothing.
  tui::Table table{.header = {"REVISION", "IMAGE", "CPU", "MEM (MB)", "REPLICAS", "WHEN", ""}};
  // Naming the data member directly keeps a reply returned by value alive for the whole loop; an
  // accessor returning a reference would not do so before C++23.
  for (const auto& revision : client.listDeploymentRevisions(ctx, projectID, app, kNewestEntries).revisions) {
    table.rows.push_back({text::shortID(revision.id), text::shortImage(revision.image), std::to_string(revision.cpu),
                          std::to_string(revision.memoryMB), std::to_string(revision.replicas),
                          when(revision.createdAt), revision.current ? "current" : ""});
  }
  return table;
}

tui::Table envTable(const Context& ctx, client::Client& client, const std::string& projectID, const std::string& app) {
  tui::Table table{.header = {"KEY", "VALUE"}};
  // The map keeps the names in byte order.
  for (const auto& [name, value] : client.getDeployment(ctx, projectID, app).env) table.rows.push_back({name, value});
  return table;
}

tui::Table alertsTable(const Context& ctx, client::Client& client, const std::string& projectID,
                       const std::string& app) {
  tui::Table table{.header = {"ID", "METRIC", "THRESHOLD", "FOR", "STATE", "ENABLED"}};
  for (const auto& alert : client.listDeploymentAlerts(ctx, projectID, app)) {
    // The unit goes along with the threshold so that formatMetric can write the number in the
    // terms of its metric.
    table.rows.push_back({alert.id, alert.metric, metrics::formatMetric(alert.unit, alert.threshold),
                          formatDuration(std::chrono::seconds(alert.forSeconds)), alert.state,
                          trueFalse(alert.enabled)});
  }
  return table;
}

tui::Table runsTable(const Context& ctx, client::Client& client, const std::string& projectID, const std::string& app) {
  tui::Table table{.header = {"RUN", "STARTED", "SECONDS", "EXIT"}};
  for (const auto& run : client.listJobRuns(ctx, projectID, app, kNewestEntries)) {
    // Both optionals are tested for presence, not for zero: a run that ended with exit code 0
    // shows "0", and one without an exit code shows "running".
    table.rows.push_back({run.run, formatLocal(run.started.instant(), TimeOfDay::seconds),
                          run.seconds ? std::to_string(*run.seconds) : "-",
                          run.exitCode ? std::to_string(*run.exitCode) : "running"});
  }
  return table;
}

using AppRead = tui::Table (*)(const Context&, client::Client&, const std::string& projectID, const std::string& app);

// The closure holds its own shared_ptr, so the client lives as long as the table function does.
// Readers must be plain functions without captures, since AppRead is a function pointer.
tui::TableFunc appTable(const std::shared_ptr<client::Client>& client, AppRead read) {
  return [client, read](const Context& ctx, const client::Project& project, const std::string& app) {
    return read(ctx, *client, project.id, app);
  };
}

}  // namespace

TableFuncs appTables(const std::shared_ptr<client::Client>& client) {
  return {
      {"Revisions", appTable(client, revisionsTable)},
      {"Env", appTable(client, envTable)},
      {"Alerts", appTable(client, alertsTable)},
      {"Runs", appTable(client, runsTable)},
  };
}

}  // namespace vorn::cmd
