#include "tui/keys/filter.h"

#include "tui/keys/prompt.h"

namespace vorn::tui {

namespace {

// Every key shows the filtered lists from their top; enter leaves the
// filter filtering.
struct FilterPrompt {
  static std::string& field(Model& m) { return m.filter; }
  static void close(Model& m) { m.filtering = false; }
  static void changed(Model& m) {
    m.cursor = 0;
    m.scroll = 0;
  }
  static Cmd submit(Model&) { return {}; }
};

}  // namespace

ModeTable filterKeys() { return promptKeys<FilterPrompt>(); }

}  // namespace vorn::tui
