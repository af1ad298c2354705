/*
 * Pins the order in which activeMode picks among modes set together: question, overlay, logSearch,
 * orgPicker, palette, filter, and normal when none is left. Each case starts with all of them set,
 * clears some, and asks three times, each time with a different list of modes to pass over.
 */
#include "tui/state/mode.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn::tui {
namespace {

// Every mode set at once, less those a case clears: the earliest left takes
// the keys, and the drawing and the timer ask past the modes they leave out.
TEST(ActiveMode, TheEarliestModeSetTakesTheKeys) {
  struct Case {
    const char* name;
    std::function<void(Model&)> clear;
    Mode keys, drawn, timer;
  };
  const Case cases[] = {
      {"all set", [](Model&) {}, Mode::question, Mode::overlay, Mode::question},
      {"no question", [](Model& m) { m.confirm = Question::none; }, Mode::overlay, Mode::overlay, Mode::logSearch},
      {"no question or help",
       [](Model& m) {
         // Help and activity share Mode::overlay, so with only the help cleared the activity still
         // keeps it; both must go before logSearch gets the keys.
         m.confirm = Question::none;
         m.showHelp = false;
       },
       Mode::overlay, Mode::overlay, Mode::logSearch},
      {"no question or overlay",
       [](Model& m) {
         m.confirm = Question::none;
         m.showHelp = m.showActivity = false;
       },
       Mode::logSearch, Mode::orgPicker, Mode::logSearch},
      {"the palette and the filter",
       [](Model& m) {
         m.confirm = Question::none;
         m.showHelp = m.showActivity = m.log.searching = m.orgs.open = false;
       },
       Mode::palette, Mode::palette, Mode::palette},
      {"the filter alone",
       [](Model& m) {
         m.confirm = Question::none;
         m.showHelp = m.showActivity = m.log.searching = m.orgs.open = m.pal.open = false;
       },
       Mode::filter, Mode::normal, Mode::filter},
      {"the help alone",
       [](Model& m) {
         // Starts from a fresh model instead of clearing flags. The timer passes over the overlay
         // and finds nothing else, hence normal.
         m = Model{};
         m.showHelp = true;
       },
       Mode::overlay, Mode::overlay, Mode::normal},
      {"nothing", [](Model& m) { m = Model{}; }, Mode::normal, Mode::normal, Mode::normal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m;
    m.confirm = Question::run;
    m.showHelp = m.showActivity = m.log.searching = m.orgs.open = m.pal.open = m.filtering = true;
    c.clear(m);
    EXPECT_EQ(activeMode(m), c.keys);
    // The list names modes to skip, not to look for: with the question and the overlay cleared,
    // logSearch is passed over too and orgPicker is drawn.
    EXPECT_EQ(activeMode(m, {Mode::question, Mode::logSearch, Mode::filter}), c.drawn);
    EXPECT_EQ(activeMode(m, {Mode::overlay}), c.timer);
  }
}

}  // namespace
}  // namespace vorn::tui
