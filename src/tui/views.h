#pragma once

#include <string>
#include <vector>

#include "tui/model.h"

// Loading and parsing of the data views.
namespace vorn::tui {

// Loads the current data view, through its table function or by capture.
Cmd loadView(Model& m);
ViewState parseView(const std::string& name, const std::string& out, ErrorPtr err);
ViewState tableView(const std::string& name, const std::vector<std::string>& header,
                    const std::vector<std::vector<std::string>>& rows);
// The rows of the loaded view that pass the filter, in order.
std::vector<ViewRow> visibleRows(const Model& m);

}  // namespace vorn::tui
