/*
 * Returns an empty load command, view states that carry a name and, from parseView, the error, and
 * the model's rows as they stand.
 */
#include "tui/views.h"

namespace vorn::tui {

Cmd loadView(Model&) { return {}; }

ViewState parseView(const std::string& name, const std::string&, ErrorPtr err) {
  return ViewState{.name = name, .err = std::move(err)};
}

ViewState tableView(const std::string& name, const std::vector<std::string>&,
                    const std::vector<std::vector<std::string>>&) {
  return ViewState{.name = name};
}

std::vector<ViewRow> visibleRows(const Model& m) { return m.vw.rows; }

}  // namespace vorn::tui
