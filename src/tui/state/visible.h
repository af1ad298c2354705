#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/state/model.h"

// What the current screen and tab show: the tab row, the data view, and the
// rows of each list that pass the filter.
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
std::vector<AllRow> visibleAll(const Model& m);
// Whether the Logs tab shows the line under the replica choice and filter.
bool logShown(const Model& m, const LogEntry& line);
// Rows of the current built-in list; 0 on the app screen.
int listLen(const Model& m);

// The rows of the loaded view that pass the filter, in order.
std::vector<ViewRow> visibleRows(const Model& m);
// The visible row at the cursor (clamped) on a data view; nothing else.
std::optional<ViewRow> selectedRow(const Model& m);
std::string rowKey(const Model& m);
std::string rowKey2(const Model& m);

}  // namespace vorn::tui
