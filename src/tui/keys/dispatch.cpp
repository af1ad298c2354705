#include "tui/keys/dispatch.h"

#include <optional>

#include "tui/keys/app_keys.h"
#include "tui/keys/key_table.h"
#include "tui/keys/org_picker.h"
#include "tui/keys/palette.h"
#include "tui/keys/search.h"
#include "tui/keys/view_actions.h"
#include "tui/state/chars.h"

namespace vorn::tui {

namespace {

// Text copied from a terminal or an editor often ends in a line end, which
// would stay in a one-line field as a visible "\r" or "\n".
Key withoutTrailingLineEnds(const Key& k) {
  Key trimmed = k;
  while (!trimmed.text.empty() && (trimmed.text.back() == '\r' || trimmed.text.back() == '\n')) {
    trimmed.text.pop_back();
  }
  return trimmed;
}

// A paste is text for the prompts and the editor, and never a key press:
// nowhere else is it taken, so pasted letters answer no question and run
// no key's command.
Cmd pasteKey(Model& m, const Key& pasted) {
  const bool overlay = m.confirm != Question::none || m.showHelp || m.showActivity;
  if (overlay || m.orgs.open) return {};
  const Key k = withoutTrailingLineEnds(pasted);
  if (k.text.empty()) return {};
  if (m.log.searching) return searchKey(m, k);
  if (m.pal.open) return paletteKey(m, k);
  if (m.filtering) return filterKey(m, k);
  return {};
}

}  // namespace

Cmd key(Model& m, const Key& k) {
  if (k.paste) return pasteKey(m, k);
  const KeyTable& table = keyTable(m.screen);
  const std::string name = k.name();
  if (const KeyBinding* binding = findKey(table.everyMode, m, name)) return binding->run(m, k);
  if (m.confirm != Question::none) return confirmKey(m, k);
  if (m.showHelp || m.showActivity) {
    m.showHelp = false;
    m.showActivity = false;
    return {};
  }
  if (m.log.searching) return searchKey(m, k);
  if (m.orgs.open) return orgKey(m, k);
  if (m.pal.open) return paletteKey(m, k);
  if (m.filtering) return filterKey(m, k);
  if (const KeyBinding* binding = findKey(table.tabRow, m, name)) return binding->run(m, k);
  if (std::optional<Cmd> cmd = viewKey(m, k)) return std::move(*cmd);
  if (const KeyBinding* binding = findKey(table.everyday, m, name)) return binding->run(m, k);
  if (const KeyBinding* binding = findKey(table.own, m, name)) return binding->run(m, k);
  return {};
}

Cmd filterKey(Model& m, const Key& k) {
  const std::string name = k.paste ? std::string() : k.name();
  if (name == "esc" || name == "ctrl+c") {
    m.filtering = false;
    m.filter.clear();
  } else if (name == "enter") {
    m.filtering = false;
  } else if (name == "backspace") {
    dropLastCharacter(m.filter);
  } else {
    m.filter += k.text;
  }
  m.cursor = 0;
  m.scroll = 0;
  return {};
}

}  // namespace vorn::tui
