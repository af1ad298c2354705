#pragma once

#include <map>
#include <memory>
#include <string>

#include "tui/state/services.h"

namespace vorn::client {
class Client;
}

// The data tabs that read the platform straight through the client. Each
// function keeps the client it was given, so it reads the organisation that
// is selected when the tab loads. A failed request ends the function with
// the client's error unchanged; rows keep the order of the reply.
namespace vorn::cmd {

using TableFuncs = std::map<std::string, tui::TableFunc>;

// Every table below, by tab name.
TableFuncs tuiTables(const std::shared_ptr<client::Client>& client);

// The organisation's lists on the projects screen: "Ledger", "Payments",
// "Members", "Invites", "Teams", "Tokens", "Approvals", "Audit", "Channels".
TableFuncs orgTables(const std::shared_ptr<client::Client>& client);

// The open project's lists on the apps screen: "Sandboxes", "Secrets",
// "Volumes", "Snapshots", "Domains".
TableFuncs projectTables(const std::shared_ptr<client::Client>& client);

// The open app's lists on the app screen: "Revisions", "Env", "Alerts", "Runs".
TableFuncs appTables(const std::shared_ptr<client::Client>& client);

}  // namespace vorn::cmd
