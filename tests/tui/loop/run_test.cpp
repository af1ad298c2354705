#include "tui/loop/run.h"

#include <gtest/gtest.h>

#include <csignal>

#include "base/files.h"
#include "support/eventually.h"
#include "support/pty_process.h"
#include "support/temp_dir.h"
#include "tui/terminal/session_guard.h"

namespace vorn::tui {
namespace {

using namespace std::chrono_literals;
using vorn::testing::PtyProcess;

const std::string kEnter = SessionGuard::enterSequence;
const std::string kLeave = SessionGuard::leaveSequence;
const std::string kScript =
    "if stty -a | grep -q -- -icanon; then echo child-saw-raw; else echo child-saw-cooked; fi; echo \"args: $*\"";

TEST(Run, QuitRestoresTheConsole) {
  PtyProcess probe(TUI_PROBE_BINARY, {kScript}, 80, 24);
  ASSERT_TRUE(probe.waitFor(kEnter));
  probe.type("q");
  ASSERT_EQ(probe.wait(), 0) << probe.output();
  const std::string out = probe.output();
  EXPECT_LT(out.find(kEnter), out.rfind(kLeave));
  EXPECT_NE(out.find("console restored"), std::string::npos) << out;
}

TEST(Run, TerminationRestoresTheConsoleAndEndsWithAnError) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(signal);
    PtyProcess probe(TUI_PROBE_BINARY, {kScript}, 80, 24);
    ASSERT_TRUE(probe.waitFor(kEnter));
    probe.signal(signal);
    ASSERT_EQ(probe.wait(), 1) << probe.output();
    const std::string out = probe.output();
    EXPECT_NE(out.find("Error: view ended by signal"), std::string::npos) << out;
    EXPECT_NE(out.find(kLeave), std::string::npos);
    EXPECT_NE(out.find("console restored"), std::string::npos) << out;
  }
}

TEST(Run, ChildGetsTheConsoleAsItWasAndTheViewTakesItBack) {
  PtyProcess probe(TUI_PROBE_BINARY, {kScript}, 80, 24);
  ASSERT_TRUE(probe.waitFor(kEnter));
  // Enter opens the project once the list has come; until then it does nothing.
  ASSERT_TRUE(vorn::testing::eventually([&] {
    probe.type("\r");
    return probe.waitFor("apps-listed", 200ms);
  }));
  probe.type("+");  // deploy into the open project, asked first
  probe.type("y");
  ASSERT_TRUE(probe.waitFor("args: deploy --project shop")) << probe.output();
  // Back in the view, the finished command reloads the apps.
  ASSERT_TRUE(probe.waitFor("apps-listed", vorn::testing::waitLimit, 2)) << probe.output();
  probe.type("q");
  ASSERT_EQ(probe.wait(), 0) << probe.output();
  const std::string out = probe.output();
  EXPECT_NE(out.find("child-saw-cooked"), std::string::npos) << out;
  const size_t child = out.find("child-saw-cooked");
  EXPECT_LT(out.find(kLeave), child);
  EXPECT_NE(out.find(kEnter, child), std::string::npos);
  EXPECT_NE(out.find("console restored"), std::string::npos) << out;
}

// Another process holds the history's lock: the line still runs, and the
// view comes back, draws and takes keys; its save waits off the view's task
// until the lock is let go. A quit gives the console back at once and the
// save a short grace: a lock let go then still takes the line; one held on
// past the grace loses it, and the view ends all the same.
TEST(Run, TheViewDrawsAndTakesKeysWhileAnotherProcessHoldsTheHistoryLock) {
  enum class LetGo { beforeTheQuit, duringTheGrace, never };
  for (LetGo letGo : {LetGo::beforeTheQuit, LetGo::duringTheGrace, LetGo::never}) {
    SCOPED_TRACE(static_cast<int>(letGo));
    vorn::testing::TempDir dir;
    const std::string history = dir.file("tui-history");
    std::optional<files::Lock> held;
    held.emplace(history, 1s);
    PtyProcess probe(TUI_PROBE_BINARY, {kScript, history}, 80, 24);
    ASSERT_TRUE(probe.waitFor(kEnter));
    probe.type("!");
    ASSERT_TRUE(probe.waitFor("type to replace the highlighted part")) << probe.output();
    probe.type("echo hi\r");
    ASSERT_TRUE(probe.waitFor("args: echo hi")) << probe.output();
    probe.type("H");
    ASSERT_TRUE(probe.waitFor("what this session ran")) << probe.output();
    EXPECT_EQ(probe.output().find("history-saved"), std::string::npos);
    if (letGo == LetGo::beforeTheQuit) {
      held.reset();
      ASSERT_TRUE(probe.waitFor("history-saved: echo hi")) << probe.output();
    }
    probe.type("qq");  // the first closes the overlay
    if (letGo == LetGo::duringTheGrace) {
      // The console given back the second time, after the command's turn.
      ASSERT_TRUE(probe.waitFor(kLeave, vorn::testing::waitLimit, 2)) << probe.output();
      held.reset();
    }
    ASSERT_EQ(probe.wait(), 0) << probe.output();
    EXPECT_EQ(probe.output().find("history-saved: echo hi") != std::string::npos, letGo != LetGo::never);
    EXPECT_NE(probe.output().find("console restored"), std::string::npos) << probe.output();
  }
}

// A background task that throws (here the capture runner of a data view's
// load) ends as that load's error; the view goes on, takes keys and gives
// the console back when the user quits.
TEST(Run, ATaskThatThrowsEndsAsItsErrorAndTheViewGoesOn) {
  PtyProcess probe(TUI_PROBE_BINARY, {kScript}, 80, 24);
  ASSERT_TRUE(probe.waitFor("› shop")) << probe.output();
  probe.type("3");  // the Ledger tab, loaded by a captured command
  ASSERT_TRUE(probe.waitFor("the capture runner broke")) << probe.output();
  probe.type("1");
  ASSERT_TRUE(probe.waitFor("› shop", vorn::testing::waitLimit, 2)) << probe.output();
  probe.type("q");
  ASSERT_EQ(probe.wait(), 0) << probe.output();
  EXPECT_NE(probe.output().find("console restored"), std::string::npos) << probe.output();
}

}  // namespace
}  // namespace vorn::tui
