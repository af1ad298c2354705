#include "tui/keys/dispatch.h"

#include <optional>

#include "tui/keys/app_keys.h"
#include "tui/keys/key_table.h"
#include "tui/keys/org_picker.h"
#include "tui/keys/palette.h"
#include "tui/keys/search.h"
#include "tui/keys/view_actions.h"
#include "tui/state/chars.h"
#include "tui/state/mode.h"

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
  const Key k = withoutTrailingLineEnds(pasted);
  if (k.text.empty()) return {};
  switch (activeMode(m)) {
    case Mode::logSearch:
      return searchKey(m, k);
    case Mode::palette:
      return paletteKey(m, k);
    case Mode::filter:
      return filterKey(m, k);
    default:
      return {};
  }
}

// The mode that takes keys now takes this one; nothing in the normal mode.
std::optional<Cmd> modeKey(Model& m, const Key& k) {
  switch (activeMode(m)) {
    case Mode::question:
      return confirmKey(m, k);
    case Mode::overlay:
      m.showHelp = false;
      m.showActivity = false;
      return Cmd{};
    case Mode::logSearch:
      return searchKey(m, k);
    case Mode::orgPicker:
      return orgKey(m, k);
    case Mode::palette:
      return paletteKey(m, k);
    case Mode::filter:
      return filterKey(m, k);
    case Mode::normal:
      break;
  }
  return std::nullopt;
}

}  // namespace

Cmd key(Model& m, const Key& k) {
  if (k.paste) return pasteKey(m, k);
  const KeyTable& table = keyTable(m.screen);
  const std::string name = k.name();
  if (const KeyBinding* binding = findKey(table.everyMode, m, name)) return binding->run(m, k);
  if (std::optional<Cmd> cmd = modeKey(m, k)) return std::move(*cmd);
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
