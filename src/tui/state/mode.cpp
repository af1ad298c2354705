/*
 * Finds the mode that takes keys by testing the model's flags in a fixed order; the first one set
 * and not left out wins, and normal remains when none does.
 */
#include "tui/state/mode.h"

#include <algorithm>

namespace vorn::tui {

namespace {

bool modeSet(const Model& m, Mode mode) {
  switch (mode) {
    case Mode::question:
      return m.confirm != Question::none;
    case Mode::overlay:
      return m.showHelp || m.showActivity;
    case Mode::logSearch:
      return m.log.searching;
    case Mode::orgPicker:
      return m.orgs.open;
    case Mode::palette:
      return m.pal.open;
    case Mode::filter:
      return m.filtering;
    case Mode::normal:
      break;
  }
  return true;
}

}  // namespace

Mode activeMode(const Model& m, std::initializer_list<Mode> leftOut) {
  // This order is the precedence: with palette and filter both set the palette wins, and leaving
  // it out gives the filter.
  for (Mode mode : {Mode::question, Mode::overlay, Mode::logSearch, Mode::orgPicker, Mode::palette, Mode::filter}) {
    if (modeSet(m, mode) && std::find(leftOut.begin(), leftOut.end(), mode) == leftOut.end()) return mode;
  }
  return Mode::normal;
}

Mode drawnMode(const Model& m) { return activeMode(m, {Mode::question, Mode::logSearch, Mode::filter}); }

}  // namespace vorn::tui
