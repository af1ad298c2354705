/*
 * Puts a model into the state of one screen at a time and checks the key help in two ways. The
 * first line of help() must be that screen's own keys, and keyHelp() must wrap to a narrow window
 * without breaking its layout.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tui/draw/key_help.h"
#include "tui/models.h"
#include "tui/terminal/cells.h"

namespace vorn::testing {
namespace {

TEST(HelpTest, TheKeyHelpFitsTheScreenAndBelongsToIt) {
  struct Case {
    const char* name;
    std::function<void(tui::Model&)> set;
    std::string first;  // the screen's own line
  };
  const Case cases[] = {
      {"projects", [](tui::Model&) {}, "enter open · n new project · D delete"},
      {"all apps", [](tui::Model& m) { m.tab = 1; }, "enter open"},
      {"a data view's actions", [](tui::Model& m) { m.tab = 2; }, "t top up"},
      {"apps", [](tui::Model& m) { m.screen = tui::Screen::apps; }, "enter open · + deploy here · n new sandbox"},
      {"app, following, refresh off",
       [](tui::Model& m) {
         // These fields show up in the expected text: the follower as "stop live", the range as
         // "(24h)" and the refresh as "auto (off)".
         m.screen = tui::Screen::app;
         m.log.follow = std::make_shared<tui::Follower>(Context().withCancel());
         m.autoRefresh = false;
         m.metricRange = "24h";
       },
       "c console · f stop live · S search · p replica · m range (24h) · R restart · s start · x stop · u scale · D "
       "delete · o open · a auto (off)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case, so no state carries over. Width 0 stands for a window size not
    // yet known.
    tui::Model m = sizedModel(0, 24);
    c.set(m);
    EXPECT_EQ(tui::help(m).substr(0, tui::help(m).find('\n')), c.first);
    EXPECT_EQ(tui::keyHelp(m).size(), 2u);  // not wrapped before the first window size
    m.width = 24;
    for (const std::string& line : tui::keyHelp(m)) {
      EXPECT_EQ(tui::cellWidth(line), 24) << line;  // padded to the width, never past it
      std::string shown = tui::plainText(line);
      // The separator dot takes two bytes in UTF-8 and its blank one, hence the three bytes
      // compared.
      EXPECT_NE(shown.substr(0, 3), "· ") << "a line starts between items";
    }
  }
}

}  // namespace
}  // namespace vorn::testing
