#include "tui/keys/key_table.h"

#include <algorithm>
#include <initializer_list>

#include "tui/keys/app_keys.h"
#include "tui/keys/everyday_keys.h"
#include "tui/keys/list_keys.h"

namespace vorn::tui {

const KeyTable& keyTable(Screen screen) {
  static const KeyTable tables[] = {
      {everyModeKeys(), tabRowKeys(Screen::projects), projectsScreenKeys(), everydayKeys(Screen::projects)},
      {everyModeKeys(), tabRowKeys(Screen::apps), appsScreenKeys(), everydayKeys(Screen::apps)},
      {everyModeKeys(), tabRowKeys(Screen::app), appScreenKeys(), everydayKeys(Screen::app)},
  };
  return tables[static_cast<int>(screen)];
}

bool KeyBinding::has(std::string_view name) const { return std::find(keys.begin(), keys.end(), name) != keys.end(); }

const KeyBinding* KeyTable::listing(std::string_view name) const {
  for (const std::vector<KeyBinding>* bindings : {&everyMode, &tabRow, &own, &everyday}) {
    for (const KeyBinding& binding : *bindings) {
      if (binding.has(name)) return &binding;
    }
  }
  return nullptr;
}

const KeyBinding* findKey(const std::vector<KeyBinding>& bindings, const Model& m, std::string_view name) {
  for (const KeyBinding& binding : bindings) {
    if (binding.worksOn(m) && binding.has(name)) return &binding;
  }
  return nullptr;
}

}  // namespace vorn::tui
