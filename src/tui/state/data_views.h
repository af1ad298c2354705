#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tui/state/model.h"

// Loading and parsing of the data views.
namespace vorn::tui {

// Loads the current data view, through its table function or by capture;
// nothing when it has neither.
Cmd loadView(Model& m);
// The arguments with every placeholder filled in. Throws "select a row
// first" when one needs a row key that is empty, and refuses a key that
// would stand as a flag or a file name that names another entry.
std::vector<std::string> expand(const Model& m, const std::vector<std::string>& args);

ViewState parseView(const std::string& name, const std::string& out, ErrorPtr err);
// At least two fields, the first made only of capitals and parentheses.
bool isHeader(const std::string& line);
// The first field other than "*", cut before its first "=".
std::string textKey(const std::string& line);
ViewState tableView(const std::string& name, const std::vector<std::string>& header,
                    const std::vector<std::vector<std::string>>& rows);

// The rows of the loaded view that pass the filter, in order.
std::vector<ViewRow> visibleRows(const Model& m);
// The visible row at the cursor (clamped) on a data view; nothing else.
std::optional<ViewRow> selectedRow(const Model& m);
std::string rowKey(const Model& m);
std::string rowKey2(const Model& m);

}  // namespace vorn::tui
