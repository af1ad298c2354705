#pragma once

#include <string>
#include <vector>

#include "tui/state/services.h"

namespace vorn::tui {

// One single-key action of a data view; its kind follows from the flags,
// none set meaning it runs at once.
struct Action {
  std::string key;
  std::string label;
  std::vector<std::string> args;  // template with placeholders
  bool confirm = false;
  bool edit = false;
  bool console = false;
  bool open = false;
};

// One data view of a screen's tab row.
struct ViewDef {
  std::string name;  // tab label, key of Options::tables, name its results carry
  std::vector<std::string> args;  // captured when no table function has the name
  std::vector<Action> actions;
};

struct ViewRow {
  std::string text;  // the line as shown
  std::string key;   // fills {row}
  std::string key2;  // fills {row2}
};

// The loaded content of the current data view.
struct ViewState {
  std::string name;  // empty until a result has been taken in
  std::string header;  // empty for plain text
  std::vector<ViewRow> rows;
  std::vector<std::string> text;
  int cursor = 0;  // among the rows that pass the filter
  ErrorPtr err;
};

}  // namespace vorn::tui
