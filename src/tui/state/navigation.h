#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/state/model.h"

namespace vorn::tui {

const std::vector<std::string>& builtinTabs(Screen screen);
// The built-in tabs of the current screen, then its data views.
std::vector<std::string> tabNames(const Model& m);
// The data view of the current tab, or null on a built-in tab.
const ViewDef* currentView(const Model& m);

// Whether a text passes the filter (case-insensitive substring).
bool match(const Model& m, std::string_view text);
std::vector<client::Project> visibleProjects(const Model& m);
std::vector<client::Deployment> visibleApps(const Model& m);
// Whether the Logs tab shows the line under the replica choice and filter.
bool logShown(const Model& m, const LogEntry& line);
// Rows of the current built-in list; 0 on the app screen.
int listLen(const Model& m);

void move(Model& m, int step);
Cmd setTab(Model& m, int tab);
Cmd open(Model& m);
Cmd back(Model& m);
// Cancels a live-log follow in progress and drops it.
void stopFollow(Model& m);

}  // namespace vorn::tui
