#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

// The parts of the frame, each a pure function of the model. Lines carry no
// line end; text from outside has gone through screenText.
namespace vorn::tui {

using Lines = std::vector<std::string>;

// Program name, organisation, balance and where the view is.
std::string header(const Model& m);
// The tabs of the screen, the active one highlighted.
std::string tabRow(const Model& m);
// The tab whose cells in the tab row cover column x, or -1.
int tabAt(const Model& m, int x);
// What the user must know now; empty when there is nothing to say.
std::string statusLine(const Model& m);
// The key help of the screen, its lines separated by "\n".
std::string help(const Model& m);
// The key help dimmed and wrapped to the width, as drawn.
Lines keyHelp(const Model& m);
// The full help shown by "?".
Lines helpOverlay();

Lines viewProjects(const Model& m);
Lines viewAll(const Model& m);
Lines viewApps(const Model& m);
// The open app's summary over its Logs, Events or Metrics tab.
Lines viewApp(const Model& m);
// The Logs tab under `above` rows of the body (the app's summary).
Lines viewLogs(const Model& m, int above);
Lines viewEvents(const Model& m);
Lines viewMetrics(const Model& m);

}  // namespace vorn::tui
