#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tui/state/mode.h"
#include "tui/state/model.h"

// The keys of each screen in one table, which the dispatch, the hint lines
// under the body and the "?" overlay all read, and the keys of each mode
// (the y/n question, the overlays, the log search, the organisation picker,
// the palette, the line editor and the filter) in a table of its own, which
// the dispatch and the mode's hint line read. A data view's actions are its
// own table.
namespace vorn::tui {

// Where a screen key works: on every tab of the screen, or on its first only.
enum class Tabs { every, first };

// An item of a hint line, its key first; made from the model when it shows
// a state ("f stop live"). An empty one leaves the binding off the line.
struct Hint {
  std::string_view text;
  std::string (*made)(const Model& m) = nullptr;

  bool empty() const { return text.empty() && made == nullptr; }
  std::string of(const Model& m) const { return made != nullptr ? made(m) : std::string(text); }
};

// What the help overlay writes for a binding: its keys and what it does.
struct OverlayHelp {
  std::string_view keys;
  std::string_view text;
};

// Keys that do one thing.
struct KeyBinding {
  std::vector<std::string_view> keys;  // names as Key::name() gives them
  Cmd (*run)(Model& m, const Key& k);
  Hint hint;
  OverlayHelp help;
  Tabs tabs = Tabs::every;

  bool has(std::string_view name) const;
  bool worksOn(const Model& m) const { return tabs == Tabs::every || m.tab == 0; }
};

// The keys of one screen. The keys of every mode are offered a key before
// any mode, the tab row before the current data view's actions, the rest
// after them; the screen's own keys make the first hint line on its
// built-in tabs, the everyday keys the second.
struct KeyTable {
  std::vector<KeyBinding> everyMode;
  std::vector<KeyBinding> tabRow;
  std::vector<KeyBinding> own;
  std::vector<KeyBinding> everyday;

  // The binding that lists the key, on whatever tab it works; null for none.
  const KeyBinding* listing(std::string_view name) const;
};

const KeyTable& keyTable(Screen screen);

// The keys of a mode, which takes every key but those of everyMode while it
// is set. A key that no row lists types its text into the mode's field, in
// a mode with one (a paste goes there too), and else does what `other`
// does. The rows make the mode's hint line, after the hint for typing.
struct ModeTable {
  std::vector<KeyBinding> keys;
  Cmd (*typed)(Model& m, const Key& k) = nullptr;
  Cmd (*other)(Model& m, const Key& k) = nullptr;
  Hint typing;

  const KeyBinding* listing(std::string_view name) const;
  Cmd press(Model& m, const Key& k) const;
  std::string hintLine(const Model& m) const;
};

// The table of the mode, the palette's by whether its line editor is
// open; null for the normal mode.
const ModeTable* modeTable(const Model& m, Mode mode);

// The binding of the key among those that work on the current tab; null
// when none does.
const KeyBinding* findKey(const std::vector<KeyBinding>& bindings, const Model& m, std::string_view name);

}  // namespace vorn::tui
