#include "tui/state/history_saves.h"

namespace vorn::tui {

namespace {

// A save that fails is dropped like one that gives up, and the next one
// starts.
Cmd saveFirstWaiting(const Model& m) {
  return Task{.run = [save = m.opt.saveHistory, entries = m.historyToSave.front()](const Context& ctx) -> Msg {
                save(ctx, entries);
                return HistorySavedMsg{};
              },
              .failed = [](ErrorPtr) -> Msg { return HistorySavedMsg{}; }};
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

}  // namespace vorn::tui
