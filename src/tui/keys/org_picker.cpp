/*
 * Loads the user's organisations, moves through the picker and switches to the chosen one. The
 * slow calls run in tasks that hold copies of what they need instead of the model, and their
 * messages carry the Origin that startLoad gave.
 */
#include "tui/keys/org_picker.h"

#include <algorithm>

#include "tui/state/load_book.h"

namespace vorn::tui {

Cmd loadOrgs(Model& m) {
  const Origin origin = startLoad(m, Load::orgs);
  return loadTask(origin, [api = m.api, origin](const Context& ctx) -> Msg {
    return OrgsMsg{origin, api->listMyOrgs(ctx)};
  });
}

Cmd switchOrg(Model& m, const client::MyOrg& org) {
  const Origin origin = startLoad(m, Load::switchOrg);
  // The organisation is captured by value because the caller's copy is gone once the key handler
  // returns.
  return loadTask(origin, [switchTo = m.opt.switchOrg, org, origin](const Context&) -> Msg {
    switchTo(org);
    return SwitchedMsg{origin, org.name};
  });
}

namespace {

int orgCount(const Model& m) { return static_cast<int>(m.orgs.list.size()); }

Cmd nextOrg(Model& m, const Key&) {
  // The cursor stops at the last entry instead of wrapping, and stays put in an empty list.
  if (m.orgs.cursor + 1 < orgCount(m)) ++m.orgs.cursor;
  return {};
}

Cmd previousOrg(Model& m, const Key&) {
  if (m.orgs.cursor > 0) --m.orgs.cursor;
  return {};
}

Cmd closePicker(Model& m, const Key&) {
  m.orgs = OrgPicker{};
  return {};
}

Cmd switchToChosen(Model& m, const Key&) {
  const int count = orgCount(m);
  if (count == 0) return {};
  // Copied out before the picker is reset, since the reset destroys the list that holds it.
  client::MyOrg chosen = m.orgs.list[static_cast<size_t>(std::clamp(m.orgs.cursor, 0, count - 1))];
  m.orgs = OrgPicker{};
  m.loading = true;
  return switchOrg(m, chosen);
}

}  // namespace

ModeTable orgPickerKeys() {
  return {.keys = {
              {{"j", "down"}, nextOrg, {"↑/↓ select"}},
              {{"k", "up"}, previousOrg},
              {{"enter"}, switchToChosen, {"enter switch"}},
              {{"q", "esc", "ctrl+c"}, closePicker, {"esc close"}},
          }};
}

}  // namespace vorn::tui
