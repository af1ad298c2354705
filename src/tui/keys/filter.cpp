#include "tui/keys/filter.h"

#include "tui/state/chars.h"

namespace vorn::tui {

namespace {

Cmd fromTheTop(Model& m) {
  m.cursor = 0;
  m.scroll = 0;
  return {};
}

Cmd dropFilter(Model& m, const Key&) {
  m.filtering = false;
  m.filter.clear();
  return fromTheTop(m);
}

Cmd keepFilter(Model& m, const Key&) {
  m.filtering = false;
  return fromTheTop(m);
}

Cmd eraseFilterCharacter(Model& m, const Key&) {
  dropLastCharacter(m.filter);
  return fromTheTop(m);
}

Cmd typeIntoFilter(Model& m, const Key& k) {
  m.filter += k.text;
  return fromTheTop(m);
}

}  // namespace

ModeTable filterKeys() {
  return {.keys = {{{"esc", "ctrl+c"}, dropFilter}, {{"enter"}, keepFilter}, {{"backspace"}, eraseFilterCharacter}},
          .typed = typeIntoFilter};
}

}  // namespace vorn::tui
