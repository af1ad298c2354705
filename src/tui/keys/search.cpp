/*
 * Supplies the log search prompt and the load it starts. The prompt's input is a field apart from
 * the search being shown, so typing or cancelling leaves that search alone; submit trims the input
 * and starts a load that answers with SearchMsg or ErrMsg.
 */
#include "tui/keys/search.h"

#include "base/text.h"
#include "tui/keys/prompt.h"
#include "tui/state/follow.h"
#include "tui/state/load_book.h"

namespace vorn::tui {

namespace {

constexpr int64_t kSearchLines = 500;

// Enter searches for the trimmed input; a search already shown stays
// until then.
struct SearchPrompt {
  static std::string& field(Model& m) { return m.log.searchInput; }
  static void close(Model& m) { m.log.searching = false; }
  static void changed(Model&) {}
  static Cmd submit(Model& m) {
    std::string query = text::trimSpace(m.log.searchInput);
    // Enter on blank input just closes the prompt; the follow goes on.
    if (query.empty()) return {};
    stopFollow(m);
    m.loading = true;
    return searchLogs(m, query);
  }
};

}  // namespace

ModeTable searchKeys() { return promptKeys<SearchPrompt>(); }

Cmd searchLogs(Model& m, const std::string& query) {
  const Origin origin = startLoad(m, Load::search);
  // Everything is captured by value, as the model may have moved to another app while the task
  // runs.
  auto search = [api = m.api, project = m.project.id, app = m.app.appName, query, origin](const Context& ctx) -> Msg {
    try {
      return SearchMsg{origin, query, api->getLogHistory(ctx, project, app, "7d", "", query, kSearchLines).lines};
    } catch (...) {
      // A stopped load has to leave as the exception it is, before the line below turns it into a
      // search error.
      rethrowIfStopped(ctx);
      return ErrMsg{origin, std::make_shared<Error>(wrapCurrent("search logs"))};
    }
  };
  return loadTask(origin, std::move(search));
}

}  // namespace vorn::tui
