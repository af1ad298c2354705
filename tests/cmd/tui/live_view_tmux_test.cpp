// The view's live parts in a real console: following the log stream, the
// mouse, copying to the console's clipboard, log search, the app console
// and the org picker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/tui/tui_tmux_fixture.h"
#include "support/eventually.h"

namespace vorn::testing {
namespace {

const std::string kLogs = std::string(kWeb) + "/logs";

class LiveViewInTmux : public ViewInTmux {};

// SGR mouse reports at a column and row counted from 1, as a console sends
// them: a left button pressed and let go, and one turn of the wheel.
std::string leftClick(int column, int row) {
  std::string at = std::to_string(column) + ";" + std::to_string(row);
  return "\x1b[<0;" + at + "M\x1b[<0;" + at + "m";
}

enum class Wheel { up, down };

std::string wheel(Wheel turn, int column, int row) {
  return std::string("\x1b[<") + (turn == Wheel::up ? "64;" : "65;") + std::to_string(column) + ";" +
         std::to_string(row) + "M";
}

TEST_F(LiveViewInTmux, FollowsTheStreamUntilStoppedAndUntilItEnds) {
  Route& logs = fake_.on("GET", kLogs);
  Stream& stopped = logs.stream();
  Stream& ended = logs.stream();
  auto term = open({"tui"});
  openWeb(*term);

  term->keys({"f"});
  term->waitForScreen("Following live logs (f stops)");
  ASSERT_TRUE(stopped.waitUntilOpened());
  stopped.write("first live line\nsecond live line\n");
  std::string screen = term->waitForScreen("second live line");
  EXPECT_NE(screen.find("first live line"), std::string::npos) << screen;
  EXPECT_NE(screen.find("live  (esc clears)"), std::string::npos) << "the badge: " << screen;
  term->keys({"f"});
  screen = term->waitForScreen("Live logs stopped");
  EXPECT_EQ(screen.find("live  (esc clears)"), std::string::npos) << screen;

  term->keys({"f"});
  term->waitForScreen("Following live logs (f stops)");
  ASSERT_TRUE(ended.waitUntilOpened());
  ended.write("followed again\n");
  term->waitForScreen("followed again");
  ended.finish();
  screen = term->waitForScreen("Live logs ended");
  EXPECT_EQ(screen.find("live  (esc clears)"), std::string::npos) << screen;
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// A reload asked for while following, whose reply comes only after the
// stream broke off: the error and the lines it ended on stay until a key.
// The auto refresh is off, so that no timer reload comes in between.
TEST_F(LiveViewInTmux, ABreakStaysOnScreenOverAReloadThatLandsAfterIt) {
  Stream& logs = fake_.on("GET", kLogs).stream();
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"a"});
  term->waitForScreen("Auto refresh off");
  term->keys({"f"});
  ASSERT_TRUE(logs.waitUntilOpened());
  logs.write("live before the break\n");
  term->waitForScreen("live before the break");

  Stream& status = fake_.on("GET", std::string(kWeb) + "/status").stream(200, "application/json");
  term->keys({"r"});
  ASSERT_TRUE(status.waitUntilOpened());
  logs.cut();
  term->waitForScreenWithout("live  (esc clears)");
  status.write(R"({"nomad_status": "running", "healthy": true})");
  status.finish();
  std::string screen = term->waitForScreen("Error: live logs: broke off: ");
  EXPECT_NE(screen.find("live before the break"), std::string::npos) << screen;
  EXPECT_NE(screen.find("f live ·"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Following"), std::string::npos) << screen;

  term->keys({"Down"});
  screen = term->waitForScreenWithout("broke off");
  EXPECT_EQ(screen.find("Following"), std::string::npos) << screen;
  fake_.on("GET", std::string(kWeb) + "/status").reply(200, R"({"nomad_status": "running", "healthy": true})");
  term->keys({"r"});
  term->waitForScreenWithout("live before the break");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// Follows the logs of "web" until a line shows, then the stream breaks while
// the restart question, which the status line shows before any message, is
// open; the auto refresh stays on.
void breakUnderTheRestartQuestion(const TmuxTerminal& term, Stream& logs) {
  term.keys({"f"});
  ASSERT_TRUE(logs.waitUntilOpened());
  logs.write("live before the break\n");
  term.waitForScreen("live before the break");
  term.keys({"R"});
  term.waitForScreen("Restart web? (y/n)");
  logs.cut();
  std::string screen = term.waitForScreenWithout("live  (esc clears)");
  EXPECT_EQ(screen.find("broke off"), std::string::npos) << screen;
}

// Once what came after the break is read, the break is told over the lines
// it ended on; the key after takes it down.
void expectTheBreakToldAfterTheNextKey(const TmuxTerminal& term) {
  term.keys({"Down"});
  std::string screen = term.waitForScreen("Error: live logs: broke off: ");
  EXPECT_NE(screen.find("live before the break"), std::string::npos) << screen;
  EXPECT_NE(screen.find("f live ·"), std::string::npos) << screen;
  term.keys({"Down"});
  term.waitForScreenWithout("broke off");
}

TEST_F(LiveViewInTmux, ABreakUnderAQuestionIsToldOnceTheAnswerIsRead) {
  Stream& logs = fake_.on("GET", kLogs).stream();
  auto term = open({"tui"});
  openWeb(*term);
  breakUnderTheRestartQuestion(*term, logs);
  term->keys({"n"});
  std::string screen = term->waitForScreen("Cancelled");
  EXPECT_EQ(screen.find("broke off"), std::string::npos) << screen;
  expectTheBreakToldAfterTheNextKey(*term);
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// The restart answered y is refused: its error is told at once and stays
// over a refresh that lands after it, and the break is told after it.
TEST_F(LiveViewInTmux, ARestartRefusedAfterABreakIsToldFirst) {
  Stream& logs = fake_.on("GET", kLogs).stream();
  fake_.on("POST", std::string(kWeb) + "/restart").reply(500, R"({"error": "no capacity left"})");
  auto term = open({"tui"});
  openWeb(*term);
  breakUnderTheRestartQuestion(*term, logs);
  term->keys({"y"});
  std::string screen = term->waitForScreen("Error: no capacity left");
  EXPECT_EQ(screen.find("broke off"), std::string::npos) << screen;
  fake_.on("GET", std::string(kWeb) + "/status").reply(200, R"({"nomad_status": "pending", "healthy": true})");
  screen = term->waitForScreen("runtime pending");
  EXPECT_NE(screen.find("Error: no capacity left"), std::string::npos) << "a refresh after it: " << screen;
  expectTheBreakToldAfterTheNextKey(*term);
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// The apps screen lists "web" on row 5 and "worker" on row 6; the app
// screen's tabs sit on row 3, "2 Events" from column 10.
TEST_F(LiveViewInTmux, WheelAndClicksMoveSelectOpenAndSwitchTabs) {
  fake_.on("GET", std::string(kWeb) + "/logs/history")
      .reply(200, R"({"lines": [{"time": "2026-12-01T10:00:00Z", "line": "hello from web"},
                                {"time": "2026-12-01T10:01:00Z", "line": "bye from web"}]})");
  auto term = open({"tui"});
  term->keys({"Enter"});
  term->waitForScreen("› web");
  struct Step {
    std::string name;
    std::string sent;
    std::string shows;
    std::string hides;
  };
  const std::vector<Step> steps{
      {"wheel down on the list", wheel(Wheel::down, 10, 5), "› worker", "› web"},
      {"click on another row", leftClick(5, 5), "› web", "› worker"},
      {"click on the selected row", leftClick(5, 5), "15:31:00 bye from web", ""},
      {"click on a tab", leftClick(12, 3), "2026-12-01 14:30:00  ", "bye from web"},
      {"click back on the logs", leftClick(3, 3), "15:31:00 bye from web", ""},
      {"wheel up over the logs", wheel(Wheel::up, 10, 10), "… 1 newer lines below", "bye from web"},
      {"wheel down over the logs", wheel(Wheel::down, 10, 10), "15:31:00 bye from web", "newer lines below"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    term->type(step.sent);
    term->waitForScreen(step.shows);
    if (!step.hides.empty()) term->waitForScreenWithout(step.hides);
  }
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// A log line that carries a clipboard sequence is shown as text and never
// reaches the clipboard; "y" puts exactly the app's address there.
TEST_F(LiveViewInTmux, CopiesTheAddressAndNeverASequenceFromALogLine) {
  Stream& stream = fake_.on("GET", kLogs).stream();
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"f"});
  ASSERT_TRUE(stream.waitUntilOpened());
  stream.write("\x1b]52;c;ZXZpbA==\x07\n");
  term->waitForScreen(R"(\x1b]52;c;ZXZpbA==\x07)");
  EXPECT_EQ(term->buffers(), std::vector<std::string>{});

  term->keys({"y"});
  term->waitForScreen("Copied https://web.example");
  EXPECT_EQ(term->buffers(), std::vector<std::string>{"https://web.example"});
}

TEST_F(LiveViewInTmux, SearchesTheLogsAndFiltersTheFoundLines) {
  fake_.on("GET", std::string(kWeb) + "/logs/history?limit=500&q=timeout&since=7d")
      .reply(200, R"({"lines": [{"time": "2026-11-28T08:00:00Z", "line": "db timeout"},
                                {"time": "2026-11-30T09:00:00Z", "line": "upstream timeout"}]})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"S"});
  term->waitForScreen("search the last 7 days: ");
  term->type("timeout");
  term->keys({"Enter"});
  std::string screen = term->waitForScreen("14:30:00 upstream timeout");
  EXPECT_NE(screen.find("13:30:00 db timeout"), std::string::npos) << screen;
  EXPECT_NE(screen.find(R"(search "timeout" in the last 7 days  (esc clears))"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("hello from web"), std::string::npos) << screen;

  term->keys({"/"});
  term->type("upstream");
  term->keys({"Enter"});
  screen = term->waitForScreenWithout("db timeout");
  EXPECT_NE(screen.find("upstream timeout"), std::string::npos) << screen;

  // The first esc ends the search and brings back the ordinary lines, which
  // the filter still narrows; the second clears the filter.
  term->keys({"Escape"});
  screen = term->waitForScreen("No logs.");
  EXPECT_EQ(screen.find("search \""), std::string::npos) << screen;
  EXPECT_NE(screen.find("filter: upstream (esc clears)"), std::string::npos) << screen;
  term->keys({"Escape"});
  term->waitForScreen("15:30:00 hello from web");
}

// The console gets the terminal and hands it back; here its session is
// refused, so it waits for enter before the view returns.
TEST_F(LiveViewInTmux, TurnsConsoleAccessOnOpensTheConsoleAndComesBack) {
  fake_.on("PATCH", std::string(kWeb) + "/exec").reply(200, "{}");
  fake_.on("POST", std::string(kWeb) + "/exec-sessions").reply(503, R"({"error": "no replica is running"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"c"});
  term->waitForScreen("Console access is off for web. Turn it on and open a console? (y/n)");
  term->keys({"y"});
  std::string console = term->waitForScreen("press enter to return");
  EXPECT_NE(console.find("no replica is running"), std::string::npos) << console;
  EXPECT_EQ(fake_.lastRequest("PATCH", std::string(kWeb) + "/exec").body, R"({"enabled":true})");
  term->keys({"Enter"});
  std::string back = term->waitForScreen("15:30:00 hello from web");
  EXPECT_EQ(back.find("press enter to return"), std::string::npos) << back;
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(LiveViewInTmux, SwitchesTheOrgFromThePicker) {
  fake_.on("GET", "/api/v1/orgs/mine")
      .reply(200, R"({"orgs": [{"id": "o1", "zitadel_id": "z1", "name": "acme", "role": "owner", "current": true},
                               {"id": "o2", "zitadel_id": "z2", "name": "beta", "role": "member"}]})");
  auto term = open({"tui"});
  EXPECT_EQ(fake_.lastRequest("GET", "/api/v1/projects").header("X-Vorn-Org"), "");
  term->keys({"O"});
  std::string picker = term->waitForScreen("Switch org");
  EXPECT_NE(picker.find("› acme"), std::string::npos) << picker;
  EXPECT_NE(picker.find("in use"), std::string::npos) << picker;
  term->keys({"Down"});
  term->waitForScreen("› beta");
  term->keys({"Enter"});
  term->waitForScreen("Now in org beta");
  // The projects shown again were read in the new org; the header's read
  // runs beside them and may come a little later.
  term->waitForScreen("› shop");
  EXPECT_EQ(fake_.lastRequest("GET", "/api/v1/projects").header("X-Vorn-Org"), "z2");
  EXPECT_TRUE(eventually([&] { return fake_.lastRequest("GET", "/api/v1/orgs/me").header("X-Vorn-Org") == "z2"; }));
  EXPECT_NE(home_.read(".config/vornctl/workspaces.json").find(R"("org": "z2")"), std::string::npos)
      << home_.read(".config/vornctl/workspaces.json");
}

}  // namespace
}  // namespace vorn::testing
