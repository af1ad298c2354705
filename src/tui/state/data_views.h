#pragma once

#include <string>
#include <vector>

#include "tui/state/model.h"

// The arguments and the parsing of the data views.
namespace vorn::tui {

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

}  // namespace vorn::tui
