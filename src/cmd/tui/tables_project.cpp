/*
 * Builds the tables about the open project. projectTables pairs each tab name with a closure from
 * projectTable, which holds the shared client and a reader function, passes the project on and
 * ignores the app name. The readers use the project's id for their requests and return a finished
 * table. Sandboxes and domains are both derived from the deployment list, while snapshots need a
 * volume list first and then further requests.
 */
#include <string>

#include "base/error.h"
#include "base/metric_format.h"
#include "base/short_forms.h"
#include "client/client.h"
#include "cmd/tui/table_cells.h"
#include "cmd/tui/tables.h"
#include "session/domain_rows.h"
#include "tui/state/loads.h"

namespace vorn::cmd {

namespace {

using text::when;

tui::Table sandboxesTable(const Context& ctx, client::Client& client, const client::Project& project) {
  tui::Table table{.header = {"NAME", "STATUS", "CPU", "MEM (MB)", "CREATED"}};
  // Each app's newest deployment where its name first appears; a name whose
  // newest one is no sandbox is left out.
  for (const auto& deployment : tui::latestPerApp(client.listDeployments(ctx, project.id))) {
    // The filter has to come after latestPerApp. Filtering first would bring back an old sandbox
    // whose name now belongs to a newer deployment of another kind.
    if (deployment.kind != "sandbox") continue;
    table.rows.push_back({deployment.appName, deployment.status, std::to_string(deployment.cpu),
                          std::to_string(deployment.memoryMB), when(deployment.createdAt)});
  }
  return table;
}

tui::Table secretsTable(const Context& ctx, client::Client& client, const client::Project& project) {
  tui::Table table{.header = {"KEY", "CREATED"}};
  // Just the key and the creation time are put in the table; secret values are not shown in this
  // tab.
  for (const auto& secret : client.listSecrets(ctx, project.id)) {
    table.rows.push_back({secret.key, when(secret.createdAt)});
  }
  return table;
}

tui::Table volumesTable(const Context& ctx, client::Client& client, const client::Project& project) {
  tui::Table table{.header = {"NAME", "SIZE (GB)", "STATUS", "MOUNT"}};
  for (const auto& volume : client.listVolumes(ctx, project.id)) {
    // A volume without a mount path shows "-" in the last column.
    table.rows.push_back({volume.name, std::to_string(volume.sizeGB), volume.status, orDash(volume.mountPath)});
  }
  return table;
}

tui::Table snapshotsTable(const Context& ctx, client::Client& client, const client::Project& project) {
  tui::Table table{.header = {"VOLUME", "SNAPSHOT", "SIZE"}};
  // One volume after the other; the first failure names its volume.
  for (const auto& volume : client.listVolumes(ctx, project.id)) {
    // Each volume costs one more request, so a project with 3 volumes takes 4 in all, made in
    // sequence. If one fails, the exception also discards the rows gathered so far. The lambda may
    // capture by reference because its result is needed before the next line runs.
    auto snapshots = withStep(volume.name, [&] { return client.listSnapshots(ctx, project.id, volume.id); });
    for (const auto& snapshot : snapshots) {
      // The volume's name is repeated on each of its rows, so a row can be read alone. A volume
      // without snapshots adds no row.
      table.rows.push_back({volume.name, snapshot.name, metrics::humanBytes(static_cast<double>(snapshot.sizeBytes))});
    }
  }
  return table;
}

tui::Table domainsTable(const Context& ctx, client::Client& client, const client::Project& project) {
  tui::Table table{.header = {"DOMAIN", "APP", "KIND"}};
  // There is no request for domains as such: projectDomains works the rows out from the
  // deployments, so this tab depends on the same call as the sandboxes.
  for (const auto& row : session::projectDomains(client.listDeployments(ctx, project.id))) {
    table.rows.push_back({row.domain, row.app, row.kind});
  }
  return table;
}

using ProjectRead = tui::Table (*)(const Context&, client::Client&, const client::Project&);

tui::TableFunc projectTable(const std::shared_ptr<client::Client>& client, ProjectRead read) {
  // The project arrives with each call instead of being captured, so the same closure serves
  // whichever project is open when the tab loads.
  return [client, read](const Context& ctx, const client::Project& project, const std::string&) {
    return read(ctx, *client, project);
  };
}

}  // namespace

TableFuncs projectTables(const std::shared_ptr<client::Client>& client) {
  return {
      {"Sandboxes", projectTable(client, sandboxesTable)}, {"Secrets", projectTable(client, secretsTable)},
      {"Volumes", projectTable(client, volumesTable)},     {"Snapshots", projectTable(client, snapshotsTable)},
      {"Domains", projectTable(client, domainsTable)},
  };
}

}  // namespace vorn::cmd
