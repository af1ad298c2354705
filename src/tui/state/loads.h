#pragma once

#include <vector>

#include "tui/state/model.h"

namespace vorn::tui {

// The first commands: header, projects and the timer.
Cmd init(Model& m);

// What the current screen and tab show, loaded again.
Cmd reload(Model& m);
// The timer's reload: nothing while a load of the same kind is still out.
Cmd timerReload(Model& m);
// Delivers the next TickMsg after the refresh interval.
Cmd tick(const Model& m);

Cmd loadHeader(Model& m);
Cmd loadProjects(Model& m);
Cmd loadApps(Model& m);
Cmd loadApp(Model& m);
// Loads the newest deployment of every app of the model's projects.
Cmd loadAll(Model& m);
// Loads the current data view, through its table function or by capture;
// nothing when it has neither.
Cmd loadView(Model& m);
Cmd restart(Model& m);

// One deployment per app name, in the order the names first appear; a later
// one replaces the kept one only with a strictly greater created_at text.
std::vector<client::Deployment> latestPerApp(const std::vector<client::Deployment>& deployments);

}  // namespace vorn::tui
