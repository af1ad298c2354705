/*
 * Assembles the screen and mode tables from the lists that the other key sources build, and looks
 * up key names in them. The tables are built once, on first use, and handed out by reference or
 * pointer, so whatever depends on the current state has to be asked of the model at each call. The
 * listing functions ignore which tab is open, while findKey, which ModeTable::press uses, passes
 * over bindings that do not work there.
 */
#include "tui/keys/key_table.h"

#include <algorithm>
#include <initializer_list>

#include "base/text.h"
#include "tui/keys/app_keys.h"
#include "tui/keys/editor.h"
#include "tui/keys/everyday_keys.h"
#include "tui/keys/filter.h"
#include "tui/keys/list_keys.h"
#include "tui/keys/org_picker.h"
#include "tui/keys/palette.h"
#include "tui/keys/question.h"
#include "tui/keys/search.h"

namespace vorn::tui {

const KeyTable& keyTable(Screen screen) {
  // The rows must stand in the order of the Screen values, because the value is the index. Within
  // a row the lists follow the field order of KeyTable.
  static const KeyTable tables[] = {
      {everyModeKeys(), tabRowKeys(Screen::projects), projectsScreenKeys(), everydayKeys(Screen::projects)},
      {everyModeKeys(), tabRowKeys(Screen::apps), appsScreenKeys(), everydayKeys(Screen::apps)},
      {everyModeKeys(), tabRowKeys(Screen::app), appScreenKeys(), everydayKeys(Screen::app)},
  };
  return tables[static_cast<int>(screen)];
}

bool KeyBinding::has(std::string_view name) const { return std::find(keys.begin(), keys.end(), name) != keys.end(); }

const KeyBinding* KeyTable::listing(std::string_view name) const {
  // When a name stands in two lists, the earlier list wins. The returned pointer leads into the
  // table and lives as long as it does.
  for (const std::vector<KeyBinding>* bindings : {&everyMode, &tabRow, &own, &everyday}) {
    for (const KeyBinding& binding : *bindings) {
      if (binding.has(name)) return &binding;
    }
  }
  return nullptr;
}

const KeyBinding* findKey(const std::vector<KeyBinding>& bindings, const Model& m, std::string_view name) {
  for (const KeyBinding& binding : bindings) {
    // A binding that does not work on this tab is skipped rather than ending the search, so a
    // later row with the same name can still take the key.
    if (binding.worksOn(m) && binding.has(name)) return &binding;
  }
  return nullptr;
}

const KeyBinding* ModeTable::listing(std::string_view name) const {
  for (const KeyBinding& binding : keys) {
    if (binding.has(name)) return &binding;
  }
  return nullptr;
}

Cmd ModeTable::press(Model& m, const Key& k) const {
  if (const KeyBinding* binding = findKey(keys, m, k.name())) return binding->run(m, k);
  // With `typed` set, `other` is not reached. In the filter "x" goes onto the text; the question
  // has no `typed`, so there "x" cancels.
  if (typed != nullptr) return typed(m, k);
  if (other != nullptr) return other(m, k);
  return {};
}

std::string ModeTable::hintLine(const Model& m) const {
  std::vector<std::string> items;
  if (!typing.empty()) items.push_back(typing.of(m));
  for (const KeyBinding& binding : keys) {
    // Rows without a hint are left out. The palette's list gives "type to search · ↑/↓ select ·
    // enter edit · esc close", with nothing for its down and backspace rows.
    if (!binding.hint.empty()) items.push_back(binding.hint.of(m));
  }
  return text::join(items, " · ");
}

const ModeTable* modeTable(const Model& m, Mode mode) {
  static const ModeTable question = questionKeys();
  static const ModeTable overlays = overlayKeys();
  static const ModeTable search = searchKeys();
  static const ModeTable picker = orgPickerKeys();
  static const ModeTable palette = paletteListKeys();
  static const ModeTable editor = editorKeys();
  static const ModeTable filter = filterKeys();
  switch (mode) {
    case Mode::question:
      return &question;
    case Mode::overlay:
      return &overlays;
    case Mode::logSearch:
      return &search;
    case Mode::orgPicker:
      return &picker;
    case Mode::palette:
      // The flag is read at each call, so a key that opens the editor changes the table for the
      // very next key.
      return m.pal.editing ? &editor : &palette;
    case Mode::filter:
      return &filter;
    case Mode::normal:
      break;
  }
  return nullptr;
}

}  // namespace vorn::tui
