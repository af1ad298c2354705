#include "tui/keys/org_picker.h"

#include <algorithm>

#include "tui/state/load_book.h"

namespace vorn::tui {

Cmd loadOrgs(Model& m) {
  return Task{[api = m.api, origin = startLoad(m, Load::orgs)](const Context& ctx) -> Msg {
    try {
      return OrgsMsg{origin, api->listMyOrgs(ctx)};
    } catch (...) {
      return loadFailure(origin);
    }
  }};
}

Cmd orgKey(Model& m, const Key& k) {
  const std::string name = k.name();
  const int count = static_cast<int>(m.orgs.list.size());
  if (name == "j" || name == "down") {
    if (m.orgs.cursor + 1 < count) ++m.orgs.cursor;
  } else if (name == "k" || name == "up") {
    if (m.orgs.cursor > 0) --m.orgs.cursor;
  } else if (name == "q" || name == "esc" || name == "ctrl+c") {
    m.orgs = OrgPicker{};
  } else if (name == "enter" && count > 0) {
    client::MyOrg chosen = m.orgs.list[static_cast<size_t>(std::clamp(m.orgs.cursor, 0, count - 1))];
    m.orgs = OrgPicker{};
    m.loading = true;
    return switchOrg(m, chosen);
  }
  return {};
}

Cmd switchOrg(Model& m, const client::MyOrg& org) {
  return Task{[switchTo = m.opt.switchOrg, org, origin = startLoad(m, Load::switchOrg)](const Context&) -> Msg {
    try {
      switchTo(org);
      return SwitchedMsg{origin, org.name};
    } catch (...) {
      return loadFailure(origin);
    }
  }};
}

Cmd enableExec(Model& m) {
  return Task{[api = m.api, project = m.project.id, app = m.app.appName,
               origin = startLoad(m, Load::execOn)](const Context& ctx) -> Msg {
    try {
      api->setExecEnabled(ctx, project, app, client::ExecAccess::on);
      return ExecOnMsg{origin};
    } catch (...) {
      return ErrMsg{origin, std::make_shared<Error>(wrapCurrent("console access"))};
    }
  }};
}

Cmd console(Model& m) {
  if (!m.opt.console) return {};
  return RunWithTerminal{.process = m.opt.console(m.project.name, m.app.appName, m.app.kind),
                         .done = [](ErrorPtr err) -> Msg { return ConsoleDoneMsg{std::move(err)}; }};
}

}  // namespace vorn::tui
