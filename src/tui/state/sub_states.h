#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "client/records.h"
#include "tui/state/services.h"

// The smaller records the model holds for single tabs and overlays.
namespace vorn::tui {

// The folder the Files tab shows and the app it belongs to.
struct FilesState {
  std::string app;
  std::string dir;  // as passed to "volumes ls" after "<app>:"; empty for the top
};

// One command run from the view.
struct Activity {
  std::chrono::system_clock::time_point at;
  std::string cmd;  // the words joined by one space
  ErrorPtr err;
  bool done = false;
};

struct OrgPicker {
  bool open = false;
  std::vector<client::MyOrg> list;
  int cursor = 0;
};

// One row of the All apps tab.
struct AllRow {
  client::Project project;
  client::Deployment app;  // the app's newest deployment in that project
};

}  // namespace vorn::tui
