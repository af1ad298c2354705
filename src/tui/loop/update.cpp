#include "tui/loop/update.h"

#include <fmt/format.h>

#include <iterator>

#include "tui/draw/layout.h"
#include "tui/draw/status_line.h"
#include "tui/keys/app_console.h"
#include "tui/keys/dispatch.h"
#include "tui/loop/mouse.h"
#include "tui/state/data_views.h"
#include "tui/state/files.h"
#include "tui/state/follow.h"
#include "tui/state/history_saves.h"
#include "tui/state/load_book.h"
#include "tui/state/loads.h"
#include "tui/state/mode.h"
#include "tui/state/status_messages.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

void clampCursor(Model& m, size_t count) {
  if (m.cursor >= static_cast<int>(count)) m.cursor = static_cast<int>(count) - 1;
  if (m.cursor < 0) m.cursor = 0;
}

// Whether the view is busy with something the timer must not disturb: a
// load the user waits for, or a question or field in any mode but the
// overlays.
bool busy(const Model& m) { return m.loading || activeMode(m, {Mode::overlay}) != Mode::normal; }

ErrorPtr wrapped(const std::string& step, const ErrorPtr& cause) {
  return std::make_shared<Error>(step + ": " + cause->message(), cause);
}

// A reply taken in ends the loading mark. A dropped one ends it only when
// no other reply is still to come, so that a late answer for a screen left
// behind does not end the wait for the one shown.
bool takeReply(Model& m, const Origin& origin) {
  const bool taken = settleLoad(m, origin);
  if (taken || !replyAwaited(m)) m.loading = false;
  return taken;
}

struct Handler {
  Model& m;

  Cmd operator()(const WindowSize& size) {
    m.width = size.width;
    m.height = size.height;
    return {};
  }
  // A key reads the message the frame shows, and only that one: the key
  // that closes an overlay, a prompt or a question leaves what they hid to
  // be read.
  Cmd operator()(const Key& k) {
    markRead(m, toldMessage(m));
    return key(m, k);
  }
  Cmd operator()(const Mouse& ev) { return mouse(m, ev); }

  Cmd operator()(const TickMsg&) {
    ++m.ticks;
    Cmd next = tick(m);
    if (!m.autoRefresh || busy(m) || (m.screen != Screen::app && m.ticks % 3 != 0)) return next;
    return batch({timerReload(m), std::move(next)});
  }

  Cmd operator()(HeaderMsg& msg) {
    if (!settleLoad(m, msg.origin)) return {};
    m.org = std::move(msg.org);
    m.balance = std::move(msg.balance);
    return {};
  }

  Cmd operator()(ProjectsMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.projects = std::move(msg.projects);
    clearReadError(m);
    clampCursor(m, visibleProjects(m).size());
    return {};
  }

  Cmd operator()(AppsMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.apps = latestPerApp(msg.deployments);
    clearReadError(m);
    clampCursor(m, visibleApps(m).size());
    return {};
  }

  Cmd operator()(AllMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.all = std::move(msg.rows);
    clearReadError(m);
    clampCursor(m, visibleAll(m).size());
    return {};
  }

  Cmd operator()(AppMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.status = std::move(msg.status);
    m.events = std::move(msg.events);
    m.metrics = std::move(msg.metrics);
    if (!holdsFollowedLines(m) && m.log.search.empty())
      m.log.lines.assign(std::make_move_iterator(msg.logs.begin()), std::make_move_iterator(msg.logs.end()));
    m.updated = std::chrono::system_clock::now();
    clearReadError(m);
    return {};
  }

  Cmd operator()(ViewMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    const ViewDef* def = currentView(m);
    if (def == nullptr || def->name != msg.name) return {};
    ViewState next = parseView(msg.name, msg.out, msg.err);
    if (msg.name == "Files") next = fileRows(std::move(next));
    if (msg.table && !msg.err) next = tableView(msg.name, msg.table->header, msg.table->rows);
    if (m.vw.name == msg.name) {
      next.cursor = m.vw.cursor;
      if (next.cursor >= static_cast<int>(next.rows.size())) next.cursor = static_cast<int>(next.rows.size()) - 1;
      if (next.cursor < 0) next.cursor = 0;
    }
    m.vw = std::move(next);
    return {};
  }

  Cmd operator()(SearchMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.log.lines.assign(std::make_move_iterator(msg.lines.begin()), std::make_move_iterator(msg.lines.end()));
    m.log.search = std::move(msg.query);
    m.tab = 0;
    m.scroll = 0;
    m.log.replica.clear();
    clearReadError(m);
    return {};
  }

  Cmd operator()(OrgsMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    int current = 0;
    for (size_t i = 0; i < msg.orgs.size(); ++i) {
      if (msg.orgs[i].current) current = static_cast<int>(i);
    }
    m.orgs = OrgPicker{.open = true, .list = std::move(msg.orgs), .cursor = current};
    clearReadError(m);
    return {};
  }

  Cmd operator()(SwitchedMsg& msg) {
    settleLoad(m, msg.origin);
    stopFollow(m);
    // Replies still out for the organisation left behind are dropped.
    ++m.loads.orgSwitches;
    m.screen = Screen::projects;
    m.tab = 0;
    m.vw = ViewState{};
    m.log.search.clear();
    m.log.replica.clear();
    m.cursor = 0;
    m.apps.clear();
    m.projects.clear();
    m.project = client::Project{};
    m.app = client::Deployment{};
    m.filter.clear();
    m.notice = "Now in org " + msg.name;
    m.loading = true;
    m.err.reset();
    return batch({loadHeader(m), loadProjects(m)});
  }

  Cmd operator()(const RestartedMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.notice = "Restart requested";
    m.loading = true;
    return loadApp(m);
  }

  Cmd operator()(const ExecOnMsg& msg) {
    if (!takeReply(m, msg.origin)) return {};
    m.app.execEnabled = true;
    return console(m);
  }

  Cmd operator()(LogLineMsg& msg) { return onLogLine(m, std::move(msg)); }
  Cmd operator()(const FollowEndMsg& msg) {
    onFollowEnd(m, msg);
    return {};
  }

  Cmd operator()(const CommandDoneMsg& msg) {
    if (!m.activity.empty() && !m.activity.back().done) {
      m.activity.back().err = msg.err;
      m.activity.back().done = true;
    }
    if (msg.err) {
      m.err = wrapped("command", msg.err);
      return {};
    }
    m.err.reset();
    m.loading = true;
    return reload(m);
  }

  Cmd operator()(const ConsoleDoneMsg& msg) {
    m.err.reset();
    if (msg.err) m.err = wrapped("console", msg.err);
    return {};
  }

  Cmd operator()(const ErrMsg& msg) {
    if (msg.origin && !takeReply(m, *msg.origin)) return {};
    m.err = msg.err;
    return {};
  }

  Cmd operator()(const HistorySavedMsg&) { return nextHistorySave(m); }
};

}  // namespace

Step update(Model m, Msg msg) {
  Cmd cmd = std::visit(Handler{m}, msg);
  // The list's window stays where it was drawn until the cursor leaves it.
  m.listTop = windowTop(m);
  return Step{std::move(m), std::move(cmd)};
}

}  // namespace vorn::tui
