#include "base/text.h"
#include "tui/keys/palette.h"
#include "tui/keys/view_actions.h"
#include "tui/state/navigation.h"

namespace vorn::tui {

// Written as the palette reads it, so that a blank inside one argument shows.
std::string confirmText(const Model& m) { return "Run vornctl " + commandLine(m.pending) + "? (y/n)"; }

std::string viewHelp(const Model& m) {
  const ViewDef* view = currentView(m);
  if (view == nullptr) return {};
  std::vector<std::string> keys;
  for (const Action& action : view->actions) keys.push_back(action.key + " " + action.label);
  return text::join(keys, " · ");
}

}  // namespace vorn::tui
