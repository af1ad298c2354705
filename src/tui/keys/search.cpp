#include "tui/keys/search.h"

#include "base/text.h"
#include "tui/state/chars.h"
#include "tui/state/follow.h"
#include "tui/state/load_book.h"

namespace vorn::tui {

namespace {

constexpr int64_t kSearchLines = 500;

}  // namespace

Cmd searchKey(Model& m, const Key& k) {
  const std::string name = k.paste ? std::string() : k.name();
  if (name == "esc" || name == "ctrl+c") {
    m.log.searching = false;
    m.log.searchInput.clear();
  } else if (name == "enter") {
    m.log.searching = false;
    std::string query = text::trimSpace(m.log.searchInput);
    if (query.empty()) return {};
    stopFollow(m);
    m.loading = true;
    return searchLogs(m, query);
  } else if (name == "backspace") {
    dropLastCharacter(m.log.searchInput);
  } else {
    m.log.searchInput += k.text;
  }
  return {};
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
