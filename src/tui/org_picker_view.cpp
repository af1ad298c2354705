/*
 * Draws the organisation list as no lines, whatever the model holds.
 */
#include "tui/org_picker.h"

namespace vorn::tui {

std::vector<std::string> viewOrgs(const Model&) { return {}; }

}  // namespace vorn::tui
