#include "tui/keys/dispatch.h"

#include <optional>

#include "tui/keys/key_table.h"
#include "tui/keys/view_actions.h"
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

// A paste is text for the fields of the prompts, the palette and the
// editor, and never a key press: nowhere else is it taken, so pasted
// letters answer no question and run no key's command.
Cmd pasteKey(Model& m, const Key& pasted) {
  const ModeTable* mode = modeTable(m, activeMode(m));
  if (mode == nullptr || mode->typed == nullptr) return {};
  const Key k = withoutTrailingLineEnds(pasted);
  if (k.text.empty()) return {};
  return mode->typed(m, k);
}

}  // namespace

Cmd key(Model& m, const Key& k) {
  if (k.paste) return pasteKey(m, k);
  const KeyTable& table = keyTable(m.screen);
  const std::string name = k.name();
  if (const KeyBinding* binding = findKey(table.everyMode, m, name)) return binding->run(m, k);
  if (const ModeTable* mode = modeTable(m, activeMode(m))) return mode->press(m, k);
  if (const KeyBinding* binding = findKey(table.tabRow, m, name)) return binding->run(m, k);
  if (std::optional<Cmd> cmd = viewKey(m, k)) return std::move(*cmd);
  if (const KeyBinding* binding = findKey(table.everyday, m, name)) return binding->run(m, k);
  if (const KeyBinding* binding = findKey(table.own, m, name)) return binding->run(m, k);
  return {};
}

}  // namespace vorn::tui
