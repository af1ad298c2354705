/*
 * Returns an empty list of strings whatever the model holds.
 */
#include "tui/search.h"

namespace vorn::tui {

std::vector<std::string> viewActivity(const Model&) { return {}; }

}  // namespace vorn::tui
