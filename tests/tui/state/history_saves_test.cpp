#include "tui/state/history_saves.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using History = std::vector<std::string>;

// Lines run while a save waits (for another process's lock) wait their
// turn, and reach the saver in the order they were run.
TEST(HistorySaves, GoOffTheViewsTaskOneAtATimeInTheOrderRun) {
  Model m;
  std::vector<History> saved;
  m.opt.saveHistory = [&saved](const Context&, const History& entries) { saved.push_back(entries); };

  std::vector<Cmd> started;
  for (const char* line : {"a", "b", "c"}) {
    m.history.push_back(line);
    started.push_back(queueHistorySave(m));
  }
  EXPECT_TRUE(saved.empty()) << "nothing is saved on the view's task";
  EXPECT_NE(started[0].as<Task>(), nullptr);
  EXPECT_TRUE(started[1].empty());
  EXPECT_TRUE(started[2].empty());

  Cmd next = std::move(started[0]);
  for (int saves = 0; !next.empty() && saves < 4; ++saves) {
    Step step = update(std::move(m), testing::runTask(next));
    m = std::move(step.model);
    next = std::move(step.cmd);
  }
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(saved, (std::vector<History>{{"a"}, {"a", "b"}, {"a", "b", "c"}}));

  // With none out, the next save starts at once.
  m.history.push_back("d");
  EXPECT_NE(queueHistorySave(m).as<Task>(), nullptr);

  Model unsaved;
  unsaved.history = {"a"};
  EXPECT_TRUE(queueHistorySave(unsaved).empty()) << "no saver";
}

// At the view's end the save that was out has ended (it had its grace);
// the ones behind it are saved in order until the grace is over.
TEST(HistorySaves, TheOnesWaitingAtTheEndAreSavedInOrderWithinTheGrace) {
  for (bool graceLeft : {true, false}) {
    SCOPED_TRACE(graceLeft ? "grace left" : "grace over");
    Model m;
    std::vector<History> saved;
    m.opt.saveHistory = [&saved](const Context&, const History& entries) { saved.push_back(entries); };
    for (const char* line : {"a", "b", "c"}) {
      m.history.push_back(line);
      (void)queueHistorySave(m);
    }
    Context grace = Context().withCancel();
    if (!graceLeft) grace.cancel();
    finishHistorySaves(m, grace);
    const std::vector<History> waiting{{"a", "b"}, {"a", "b", "c"}};
    EXPECT_EQ(saved, graceLeft ? waiting : std::vector<History>{});
  }
}

}  // namespace
}  // namespace vorn::tui
