#include "tui/state/history_saves.h"

namespace vorn::tui {

namespace {

// A save that fails is dropped like one that gives up, and the next one
// starts; a quit gives it a grace to end.
Cmd saveFirstWaiting(const Model& m) {
  return Task{.run = [save = m.opt.saveHistory, entries = m.historyToSave.front()](const Context& ctx) -> Msg {
                save(ctx, entries);
                return HistorySavedMsg{};
              },
              .failed = [](ErrorPtr) -> Msg { return HistorySavedMsg{}; },
              .onQuit = OnQuit::finish};
}

}  // namespace

Cmd queueHistorySave(Model& m) {
  if (!m.opt.saveHistory) return {};
  m.historyToSave.push_back(m.history);
  return m.historyToSave.size() == 1 ? saveFirstWaiting(m) : Cmd{};
}

Cmd nextHistorySave(Model& m) {
  if (!m.historyToSave.empty()) m.historyToSave.pop_front();
  return m.historyToSave.empty() ? Cmd{} : saveFirstWaiting(m);
}

void finishHistorySaves(Model& m, const Context& ctx) {
  if (!m.historyToSave.empty()) m.historyToSave.pop_front();
  for (; !m.historyToSave.empty() && !ctx.done(); m.historyToSave.pop_front()) {
    try {
      m.opt.saveHistory(ctx, m.historyToSave.front());
    } catch (...) {
      // Dropped, as a failed save is while the view runs.
    }
  }
}

}  // namespace vorn::tui
