/*
 * Decides which load replies the view may still take in. startLoad stamps a load with what the
 * view shows and the next sequence number, and raises the in-flight count of its kind. settleLoad
 * lowers that count for the reply, then turns it away when the stamp no longer fits the view or a
 * newer reply of the kind was taken. The counts and sequence numbers live in m.loads, so a started
 * load needs its one settleLoad call, or its kind stays counted as in flight.
 */
#include "tui/state/load_book.h"

#include "tui/state/files.h"
#include "tui/state/visible.h"

namespace vorn::tui {

namespace {

std::string currentTabName(const Model& m) {
  std::vector<std::string> names = tabNames(m);
  if (m.tab < 0 || m.tab >= static_cast<int>(names.size())) return {};
  return names[m.tab];
}

bool onOpenProject(const Model& m, const Origin& o) { return o.project == m.project.id; }
bool onOpenApp(const Model& m, const Origin& o) {
  return m.screen == Screen::app && o.screen == Screen::app && onOpenProject(m, o) && o.app == m.app.appName;
}

// Whether a reply still belongs to what the view shows.
bool stillShown(const Model& m, const Origin& o) {
  // Stands before the org check, so that the reply to a switch is taken whatever the count, while
  // other loads begun under an earlier count are dropped.
  if (o.kind == Load::switchOrg) return true;
  if (o.org != m.loads.orgSwitches) return false;
  switch (o.kind) {
    case Load::header:
    case Load::projects:
    case Load::orgs:
    case Load::switchOrg:
      return true;
    case Load::apps:
      // Also while one of the project's apps is open, so that going back
      // lands on its loaded list.
      return m.screen != Screen::projects && o.screen != Screen::projects && onOpenProject(m, o);
    case Load::all:
      return m.screen == Screen::projects && o.view == currentTabName(m);
    case Load::view:
      // A listing of the folder that the Files tab has left is no longer shown.
      return m.screen == o.screen && onOpenProject(m, o) && o.app == m.app.appName && o.view == currentTabName(m) &&
             o.folder == filesDir(m);
    case Load::app:
    case Load::search:
    case Load::restart:
    case Load::execOn:
      return onOpenApp(m, o);
  }
  return false;
}

}  // namespace

Origin startLoad(Model& m, Load kind) {
  Origin origin{.kind = kind,
                .org = m.loads.orgSwitches,
                .screen = m.screen,
                .project = m.project.id,
                .app = m.app.appName,
                .view = currentTabName(m),
                .folder = filesDir(m),
                .seq = ++m.loads.lastSeq};
  ++m.loads.inFlight[kind];
  return origin;
}

bool settleLoad(Model& m, const Origin& origin) {
  int& out = m.loads.inFlight[origin.kind];
  // Lowered before the checks, since a reply that is turned away has ended its load too.
  if (out > 0) --out;
  if (!stillShown(m, origin)) return false;
  uint64_t& newest = m.loads.newestTaken[origin.kind];
  // Sequence numbers run across the kinds but are compared within one: once load 6 is taken, load
  // 4 of the same kind is refused, while 4 and then 6 are both taken.
  if (origin.seq < newest) return false;
  newest = origin.seq;
  return true;
}

bool replyAwaited(const Model& m) {
  for (const auto& [kind, out] : m.loads.inFlight) {
    if (kind != Load::header && out > 0) return true;
  }
  return false;
}

bool loadInFlight(const Model& m, Load kind) {
  auto found = m.loads.inFlight.find(kind);
  return found != m.loads.inFlight.end() && found->second > 0;
}

Task loadTask(const Origin& origin, std::function<Msg(const Context&)> run) {
  return Task{.run = std::move(run), .failed = [origin](ErrorPtr err) -> Msg {
                return ErrMsg{origin, std::move(err)};
              }};
}

}  // namespace vorn::tui
