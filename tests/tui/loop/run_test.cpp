#include "tui/loop/run.h"

#include <gtest/gtest.h>

#include <csignal>

#include "support/eventually.h"
#include "support/pty_process.h"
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

}  // namespace
}  // namespace vorn::tui
