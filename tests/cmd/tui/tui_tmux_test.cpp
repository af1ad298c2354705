// The view's core in a real console: starting, quitting, browsing, the
// palette, the line editor and view actions.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cmd/tui/tui_tmux_fixture.h"
#include "support/eventually.h"

namespace vorn::testing {
namespace {

constexpr const char* kRestart = "/api/v1/projects/p1/deployments/web/restart";

class TuiInTmux : public ViewInTmux {};

TEST_F(TuiInTmux, OpensInAConsoleAndQuitsWithTheConsoleRestored) {
  const std::vector<std::vector<std::string>> starts{{"tui"}, {}};
  for (const std::vector<std::string>& args : starts) {
    SCOPED_TRACE(args.empty() ? "vornctl" : "vornctl tui");
    auto term = open(args);
    std::string screen = term->waitForScreen("acme");
    EXPECT_NE(screen.find("1 Projects"), std::string::npos) << screen;
    EXPECT_NE(screen.find("  blog"), std::string::npos) << screen;
    EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "1 1 0");
    term->keys({"q"});
    expectConsoleRestored(*term, 0);
  }
}

// The colours sent are what the environment says the terminal shows: the
// title in 24-bit colour, the 256-colour palette's nearest, the nearest of
// the 16 basic colours, or none at all with the selected row in reverse.
TEST_F(TuiInTmux, ColoursAreWhatTheEnvironmentSaysTheTerminalShows) {
  struct Case {
    std::vector<std::string> environment;
    std::string title;
    std::string selected;
  } cases[] = {
      {{"COLORTERM=truecolor"},
       "\x1b[1m\x1b[38;2;124;58;237mvornctl",
       "\x1b[38;2;255;255;255m\x1b[48;2;124;58;237m› shop"},
      {{"TERM=xterm-256color"}, "\x1b[1m\x1b[38;5;99mvornctl", "\x1b[38;5;231m\x1b[48;5;99m› shop"},
      {{}, "\x1b[1m\x1b[94mvornctl", "\x1b[97m\x1b[104m› shop"},
      {{"COLORTERM=truecolor", "NO_COLOR=1"}, "\x1b[1mvornctl", "\x1b[1;7m› shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.empty() ? "TERM=screen" : c.environment.back());
    auto term = open({"tui"}, JobControl::off, c.environment);
    std::string screen = term->captureStyled();
    EXPECT_NE(screen.find(c.title), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.selected), std::string::npos) << screen;
    term->keys({"q"});
    expectConsoleRestored(*term, 0);
  }
}

// A terminal that cannot address the cursor gets no view: "vornctl tui"
// says why and fails, "vornctl" alone shows the root's help.
TEST_F(TuiInTmux, ADumbTerminalGetsTheReasonOrTheHelp) {
  auto tui = launch({"tui"}, JobControl::off, {"TERM=dumb"});
  std::string screen = tui->waitForScreen("view ended: 1");
  std::string unwrapped = screen;  // the message is wider than the screen
  std::erase(unwrapped, '\n');
  EXPECT_NE(unwrapped.find("Error: open the terminal view: the terminal (TERM=dumb) cannot address the cursor — run "
                           "it in a terminal that can, or set TERM to the type of one (such as TERM=xterm-256color)"),
            std::string::npos)
      << screen;
  expectConsoleRestored(*tui, 1);

  auto root = launch({}, JobControl::off, {"TERM=dumb", "VORN_TOKEN="});
  screen = root->waitForScreen("view ended: 0");
  EXPECT_NE(screen.find("Use \"vornctl [command] --help\""), std::string::npos) << screen;
  expectConsoleRestored(*root, 0);
}

// Emoji joined by U+200D, with a skin tone and as flags, which tmux draws in
// fewer cells than their parts: the row still ends within the screen, cut
// where the parts would reach its edge.
TEST_F(TuiInTmux, ALogLineOfJoinedEmojiStaysWithinTheScreen) {
  const std::string astronaut = "\U0001F468\U0001F3FD\u200D\U0001F680";
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  std::string round = astronaut + family + flag;
  std::string line;
  for (int i = 0; i < 20; ++i) line += round;
  fake_.on("GET", std::string(kWeb) + "/logs/history")
      .reply(200, R"({"lines": [{"time": "2026-12-01T10:00:00Z", "stream": "stdout", "line": ")" + line + R"("}]})");
  auto term = open({"tui"});
  term->keys({"Enter"});
  term->waitForScreen("› web");
  term->keys({"Enter"});
  // The time's 9 cells and 14 a round: six rounds and an astronaut fill the
  // 99 before "…".
  std::string shown = "15:30:00 ";
  for (int i = 0; i < 6; ++i) shown += round;
  shown += astronaut + "…\n";
  term->waitForScreen(shown);
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, TerminationRestoresTheConsole) {
  auto term = open({"tui"});
  std::string pid = term->dir().read("pid");
  ASSERT_EQ(::kill(std::stoi(pid), SIGTERM), 0) << pid;
  expectConsoleRestored(*term, 1);
  EXPECT_NE(term->capture().find("Error: view ended by signal: Terminated"), std::string::npos) << term->capture();
}

// Stopped by a signal, as a shell's job control does, the view gives the
// console back first; continued with fg, it takes it again and redraws.
TEST_F(TuiInTmux, AStopGivesTheConsoleBackAndTheContinueTakesItAgain) {
  auto term = open({"tui"}, JobControl::on);
  ASSERT_EQ(::kill(std::stoi(term->dir().read("pid")), SIGTSTP), 0);
  term->waitForScreen("view stopped");
  EXPECT_EQ(term->dir().read("during"), term->dir().read("before")) << "stty -g when stopped";
  EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "0 0 1");
  term->keys({"Enter"});
  term->waitForScreen("› shop");
  EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "1 1 0");
  // A key without a line end reaches the view: the console is raw again.
  term->keys({"Down"});
  term->waitForScreen("› blog");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

// The console is raw, so ctrl+z comes as a key: the view stops itself as a
// stop from the terminal would, and an open palette is still open after fg.
TEST_F(TuiInTmux, CtrlZStopsTheViewAndFgBringsItBackAsItWas) {
  auto term = open({"tui"}, JobControl::on);
  term->keys({":"});
  term->waitForScreen("Commands  :");
  term->type("deployments get");
  term->waitForScreen("› deployments get ");
  term->keys({"C-z"});
  term->waitForScreen("view stopped");
  EXPECT_EQ(term->dir().read("during"), term->dir().read("before")) << "stty -g when stopped";
  EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "0 0 1");
  term->keys({"Enter"});
  term->waitForScreen("Commands  :deployments get");
  EXPECT_EQ(term->paneFormat("#{alternate_on} #{mouse_any_flag} #{wrap_flag}"), "1 1 0");
  // The palette takes the keys again: enter prepares the highlighted command.
  term->keys({"Enter"});
  term->waitForScreen("Run  type to replace");
  term->keys({"Escape"});
  term->waitForScreen("Commands  :deployments get");
  term->keys({"Escape"});
  term->waitForScreenWithout("Commands  :");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, BrowsesProjectsAppsAndTabs) {
  auto term = open({"tui"});
  term->keys({"Enter"});
  std::string apps = term->waitForScreen("› web");
  EXPECT_NE(apps.find("  worker"), std::string::npos) << apps;
  EXPECT_NE(apps.find("› shop"), std::string::npos) << "the place in the header: " << apps;
  term->keys({"Escape"});
  term->waitForScreen("  blog");
  openWeb(*term);

  struct Step {
    std::string key;
    std::string shows;
  };
  const std::string event = "2026-12-01 14:30:00  ";
  const std::vector<Step> tabs{{"2", event}, {"Tab", "No metrics."}, {"Left", event}, {"1", "hello from web"}};
  for (const Step& step : tabs) {
    SCOPED_TRACE(step.key);
    term->keys({step.key});
    term->waitForScreen(step.shows);
  }
  // Back on the list before the next key, which would else follow the
  // escape closely enough to read as alt+q.
  term->keys({"Escape"});
  term->waitForScreen("  worker");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, RestartsAfterLowerYOnly) {
  fake_.on("POST", kRestart).reply(201, R"({"id": "d3", "app_name": "web"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"R"});
  term->waitForScreen("Restart web? (y/n)");
  term->keys({"Y"});
  term->waitForScreen("Cancelled");
  term->keys({"R"});
  term->waitForScreen("Restart web? (y/n)");
  term->keys({"y"});
  term->waitForScreen("Restart requested");
  // Both answers went in order, so one restart means "Y" sent none.
  EXPECT_EQ(fake_.requests("POST", kRestart).size(), 1u);
}

// A command that the view runs on the console fails: once the console is
// back, its failure is on the status line and stays over a refresh that
// lands after it.
TEST_F(TuiInTmux, ACommandsFailureStaysOnTheStatusLineOverTheRefresh) {
  fake_.on("POST", std::string(kWeb) + "/stop").reply(500, R"({"error": "stop refused"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({"x"});
  term->waitForScreen("Run vornctl deployments stop web --project shop? (y/n)");
  term->keys({"y"});
  std::string child = term->waitForScreen("[exit 1] press enter to return");
  EXPECT_NE(child.find("stop refused"), std::string::npos) << child;
  fake_.on("GET", std::string(kWeb) + "/status").reply(200, R"({"nomad_status": "pending", "healthy": true})");
  term->keys({"Enter"});
  std::string screen = term->waitForScreen("runtime pending");
  EXPECT_NE(screen.find("Error: command: exit status 1"), std::string::npos) << screen;
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, RunsAPaletteCommandForTheOpenApp) {
  fake_.on("GET", kWeb).reply(200, R"({"id": "d1", "project_id": "p1", "app_name": "web", "status": "running"})");
  auto term = open({"tui"});
  openWeb(*term);
  term->keys({":"});
  term->waitForScreen("Commands  :");
  term->type("deployments get");
  term->waitForScreen("› deployments get ");
  term->keys({"Enter"});
  term->waitForScreen("vornctl deployments get web --project shop");
  term->keys({"Enter"});
  std::string child = term->waitForScreen("[exit 0] press enter to return");
  EXPECT_NE(child.find("App:       web"), std::string::npos) << child;
  term->keys({"Enter"});
  term->waitForScreen("15:30:00 hello from web");
  // Saved beside the run, off the view's task.
  const std::string history = ".config/vornctl/tui-history";
  EXPECT_TRUE(eventually([&] {
    return std::filesystem::exists(home_.file(history)) && home_.read(history) == "deployments get web --project shop\n";
  }));
  term->keys({"H"});
  std::string activity = term->waitForScreen("what this session ran, newest first");
  EXPECT_NE(activity.find("vornctl deployments get web --project shop  ok"), std::string::npos) << activity;
  term->keys({"Escape"});
  term->waitForScreen("15:30:00 hello from web");
  term->keys({"q"});
  expectConsoleRestored(*term, 0);
}

TEST_F(TuiInTmux, EditsALineBeforeRunningIt) {
  fake_.on("GET", kWeb).reply(200, R"({"id": "d1", "project_id": "p1", "app_name": "web", "status": "running"})");
  auto term = open({"tui"});
  term->keys({"!"});
  term->waitForScreen("Run  type to replace");
  term->type("deployments get b --project shop");
  term->waitForScreen("vornctl deployments get b --project shop");
  // The caret back before " --project shop", the "b" replaced by "web".
  std::vector<std::string> left(15, "Left");
  term->keys(left);
  term->keys({"BSpace"});
  term->type("web");
  term->waitForScreen("vornctl deployments get web --project shop");
  term->keys({"Enter"});
  term->waitForScreen("[exit 0] press enter to return");
  EXPECT_EQ(fake_.requests("GET", kWeb).size(), 1u);
  term->keys({"Enter"});
  term->waitForScreen("› shop");
}

// Steps taken on a data tab of the apps screen of "shop", and the requests
// other than reads that the platform saw by the time the view ended.
TEST_F(TuiInTmux, ViewActionsSendTheSelectedRowsRequest) {
  fake_.on("GET", "/api/v1/projects/p1/secrets")
      .reply(200, R"([{"id": "s1", "key": "DATABASE_URL"}, {"id": "s2", "key": "TOKEN"}])")
      .optional();
  fake_.on("GET", "/api/v1/projects/p1/volumes")
      .reply(200, R"([{"id": "v1", "name": "data", "size_gb": 10, "status": "attached"},
                      {"id": "v2", "name": "my data", "size_gb": 5, "status": "detached"}])")
      .optional();
  fake_.on("DELETE", "/api/v1/projects/p1/secrets/TOKEN").reply(204).optional();
  fake_.on("POST", "/api/v1/projects/p1/volumes/v2/resize").reply(204).optional();

  struct Step {
    std::vector<std::string> keys;
    std::string typed;
    std::string shows;
  };
  const std::string deleteToken = "Run vornctl secrets delete TOKEN --project shop? (y/n)";
  // From the end of the line back between the two blanks after "--size".
  const std::vector<std::string> toSize(16, "Left");
  struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases{
      {"confirmed delete",
       {{{"3"}, "", "› DATABASE_URL"},
        {{"Down"}, "", "› TOKEN"},
        {{"d"}, "", deleteToken},
        {{"y"}, "", "[exit 0] press enter to return"},
        {{"Enter"}, "", "› TOKEN"}},
       {"DELETE /api/v1/projects/p1/secrets/TOKEN "}},
      {"refused delete",
       {{{"3"}, "", "› DATABASE_URL"}, {{"Down"}, "", "› TOKEN"}, {{"d"}, "", deleteToken}, {{"n"}, "", "Cancelled"}},
       {}},
      // The name with a blank goes into the line quoted and comes back out
      // of it as the one argument it is.
      {"edited resize",
       {{{"4"}, "", "› data"},
        {{"Down"}, "", "› my data"},
        {{"u"}, "", "vornctl volumes resize 'my data' --size  --project shop"},
        {toSize, "20", "vornctl volumes resize 'my data' --size 20 --project shop"},
        {{"Enter"}, "", "[exit 0] press enter to return"},
        {{"Enter"}, "", "› my data"}},
       {R"(POST /api/v1/projects/p1/volumes/v2/resize {"size_gb":20})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = fake_.requests().size();
    auto term = open({"tui"});
    term->keys({"Enter"});
    term->waitForScreen("› web");
    for (const Step& step : c.steps) {
      if (!step.keys.empty()) term->keys(step.keys);
      if (!step.typed.empty()) term->type(step.typed);
      term->waitForScreen(step.shows);
    }
    term->keys({"q"});
    expectConsoleRestored(*term, 0);
    std::vector<std::string> sent;
    std::vector<RecordedRequest> all = fake_.requests();
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].method != "GET") sent.push_back(all[i].method + " " + all[i].target + " " + all[i].body);
    }
    EXPECT_EQ(sent, c.sent);
  }
}

}  // namespace
}  // namespace vorn::testing
