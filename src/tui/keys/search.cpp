#include "tui/keys/search.h"

#include "base/text.h"
#include "tui/state/chars.h"
#include "tui/state/follow.h"
#include "tui/state/load_book.h"

namespace vorn::tui {

namespace {

constexpr int64_t kSearchLines = 500;

Cmd closeSearch(Model& m, const Key&) {
  m.log.searching = false;
  m.log.searchInput.clear();
  return {};
}

Cmd startSearch(Model& m, const Key&) {
  m.log.searching = false;
  std::string query = text::trimSpace(m.log.searchInput);
  if (query.empty()) return {};
  stopFollow(m);
  m.loading = true;
  return searchLogs(m, query);
}

Cmd eraseSearchCharacter(Model& m, const Key&) {
  dropLastCharacter(m.log.searchInput);
  return {};
}

Cmd typeIntoSearch(Model& m, const Key& k) {
  m.log.searchInput += k.text;
  return {};
}

}  // namespace

ModeTable searchKeys() {
  return {.keys = {{{"esc", "ctrl+c"}, closeSearch}, {{"enter"}, startSearch}, {{"backspace"}, eraseSearchCharacter}},
          .typed = typeIntoSearch};
}


Cmd searchLogs(Model& m, const std::string& query) {
  return Task{[api = m.api, project = m.project.id, app = m.app.appName, query,
               origin = startLoad(m, Load::search)](const Context& ctx) -> Msg {
    try {
      return SearchMsg{origin, query, api->getLogHistory(ctx, project, app, "7d", "", query, kSearchLines).lines};
    } catch (...) {
      return ErrMsg{origin, std::make_shared<Error>(wrapCurrent("search logs"))};
    }
  }};
}

}  // namespace vorn::tui
