/*
 * Checks what a key does with the selected row of a data tab. viewKey() returns no value for a key
 * that is not its own, so the dispatch can go on, and otherwise a Cmd, which is empty when the
 * model alone changed. An action fills the line editor, asks a question first, runs a child
 * process on the terminal or opens an address. A refused row also counts as handled: the Cmd is
 * empty and the reason is in m.err.
 */
#include "tui/keys/view_actions.h"

#include <gtest/gtest.h>

#include "tui/draw/status_line.h"
#include "tui/keys/command_line.h"
#include "tui/keys/palette.h"
#include "tui/model_fixture.h"
#include "tui/state/visible.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::press;

// The model on the named data tab of the screen, one row loaded and selected.
Model onTab(Screen screen, const std::string& view, ViewRow row) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.screen = screen;
  // appScreen() starts with an app open; the other screens are tested without one.
  if (screen != Screen::app) m.app = client::Deployment{};
  std::vector<std::string> names = tabNames(m);
  // The screen has to be set before tabNames() is asked, as the tabs differ between screens. A
  // view name that is not among them would give names.size(), one past the last tab.
  m.tab = static_cast<int>(std::find(names.begin(), names.end(), view) - names.begin());
  m.vw = ViewState{.name = view, .header = "NAME  X", .rows = {std::move(row)}};
  return m;
}

TEST(ViewActions, EditorLinesReadBackAsTheFilledInArguments) {
  struct Case {
    std::string key;
    // An argument is quoted whole, path included, when its name holds a blank, tab, quote,
    // backslash or non-breaking space; report.pdf stays bare. A single quote cannot stand inside
    // single quotes, so "it's" closes them, adds \' and opens them again. The blank at the end
    // lets more be typed straight on.
    std::string line;
  } cases[] = {
      {"report.pdf", "volumes cp web:/data/report.pdf . --project shop "},
      {"a b.txt", "volumes cp 'web:/data/a b.txt' . --project shop "},
      {"it's", "volumes cp 'web:/data/it'\\''s' . --project shop "},
      {"say \"hi\"", "volumes cp 'web:/data/say \"hi\"' . --project shop "},
      {"back\\slash", "volumes cp 'web:/data/back\\slash' . --project shop "},
      {"tab\there", "volumes cp 'web:/data/tab\there' . --project shop "},
      {"nbsp\u00a0name", "volumes cp 'web:/data/nbsp\u00a0name' . --project shop "},
  };
  for (const Case& c : cases) {
    Model m = onTab(Screen::app, "Files", {"file  " + c.key, c.key, "file"});
    // App and directory, which are joined with the row's key to web:/data/<key>.
    m.files = {"web", "/data"};
    ASSERT_TRUE(viewKey(m, press("g")));
    EXPECT_TRUE(m.pal.open && m.pal.editing);
    EXPECT_EQ(m.pal.line, c.line);
    // Splitting must give back the six arguments with the key unchanged; the blank at the end adds
    // no empty seventh.
    EXPECT_EQ(splitArgs(m.pal.line),
              (std::vector<std::string>{"volumes", "cp", "web:/data/" + c.key, ".", "--project", "shop"}));
  }
  Model resize = onTab(Screen::apps, "Volumes", {"data  10", "data", ""});
  viewKey(resize, press("u"));
  // The two blanks after --size leave the gap where the size is typed.
  EXPECT_EQ(resize.pal.line, "volumes resize data --size  --project shop ");
}

TEST(ViewActions, EachKindDoesItsOwnThing) {
  // A confirmed action waits for "y" with the whole command.
  Model teams = onTab(Screen::projects, "Teams", {"ops  3", "ops", ""});
  // An old notice must not stay on show beside the new question.
  teams.notice = "old";
  EXPECT_TRUE(viewKey(teams, press("d"))->empty());
  EXPECT_EQ(teams.confirm, Question::run);
  EXPECT_EQ(teams.pending, (std::vector<std::string>{"teams", "delete", "ops"}));
  EXPECT_EQ(confirmText(teams), "Run vornctl teams delete ops? (y/n)");
  EXPECT_EQ(teams.notice, "");

  // Both write an argument with a blank as the palette would read it.
  Model files = onTab(Screen::app, "Files", {"file  a b.txt", "a b.txt", "file"});
  files.files = {"web", "/data"};
  viewKey(files, press("d"));
  EXPECT_EQ(confirmText(files), "Run vornctl volumes rm 'web:/data/a b.txt' -r --project shop? (y/n)");
  // The answer goes through update(), since an open question is settled by the general key
  // handling and not by viewKey().
  Step confirmed = update(std::move(files), press("y"));
  ASSERT_EQ(confirmed.model.activity.size(), 1u);
  EXPECT_EQ(confirmed.model.activity[0].cmd, "volumes rm 'web:/data/a b.txt' -r --project shop");
  // The quotes belong to the written line alone. In the argument list they would reach the command
  // as part of the path.
  EXPECT_EQ(confirmed.cmd.as<RunWithTerminal>()->process.args,
            (std::vector<std::string>{"volumes", "rm", "web:/data/a b.txt", "-r", "--project", "shop"}));

  // A run action hands the terminal to the command at once and notes it.
  Model domains = onTab(Screen::apps, "Domains", {"shop.example  ok", "shop.example", ""});
  // No question comes between: this one key press both notes the command and returns the Cmd that
  // runs it.
  std::optional<Cmd> run = viewKey(domains, press("h"));
  ASSERT_TRUE(run && run->as<RunWithTerminal>());
  EXPECT_EQ(run->as<RunWithTerminal>()->process.args,
            (std::vector<std::string>{"domains", "challenge", "shop.example", "--project", "shop"}));
  EXPECT_EQ(domains.screen, Screen::apps);
  ASSERT_EQ(domains.activity.size(), 1u);
  EXPECT_EQ(domains.activity[0].cmd, "domains challenge shop.example --project shop");

  // An open action opens the row's address.
  std::vector<std::string> opened;
  domains.opt.open = [&opened](const std::string& url) { opened.push_back(url); };
  EXPECT_TRUE(viewKey(domains, press("o"))->empty());
  EXPECT_EQ(opened, std::vector<std::string>{"https://shop.example"});
  EXPECT_EQ(domains.notice, "Opened https://shop.example");

  // A console action runs the sandbox console on the terminal.
  Model sandboxes = onTab(Screen::apps, "Sandboxes", {"dev  running", "dev", ""});
  std::vector<std::string> consoles;
  // The hook decides which process runs; the action supplies the open project, the row's key and
  // the kind "sandbox".
  sandboxes.opt.console = [&consoles](const std::string& project, const std::string& name, const std::string& kind) {
    consoles.push_back(project + " " + name + " " + kind);
    return ChildProcess{.program = "vornctl"};
  };
  std::optional<Cmd> console = viewKey(sandboxes, press("c"));
  ASSERT_TRUE(console && console->as<RunWithTerminal>());
  EXPECT_EQ(consoles, std::vector<std::string>{"shop dev sandbox"});
  // A null error stands for a normal end. The console reports with a message type of its own,
  // apart from the CommandDoneMsg of a finished command.
  EXPECT_TRUE(std::holds_alternative<ConsoleDoneMsg>(console->as<RunWithTerminal>()->done(nullptr)));

  // Keys of no action and named keys go on to the rest of the dispatch.
  EXPECT_FALSE(viewKey(sandboxes, press("z")));
  EXPECT_FALSE(viewKey(sandboxes, press("enter")));
  // vw still holds the Sandboxes row, but the tab decides whether a key is an action, not the rows
  // left loaded.
  sandboxes.tab = 0;
  EXPECT_FALSE(viewKey(sandboxes, press("d")));
}

TEST(ViewActions, RowsThatCannotBeActedOnAreRefused) {
  struct Case {
    const char* name;
    Screen screen;
    std::string view;
    // An empty text stands for no row at all. The Snapshots row has a key but an empty third
    // field, which "t" needs too, so it is refused with the same words.
    ViewRow row;
    std::string key;
    std::string error;
  } cases[] = {
      {"no row", Screen::projects, "Members", {}, "d", "select a row first"},
      {"no second key", Screen::apps, "Snapshots", {"data", "data", ""}, "t", "select a row first"},
      {"a flag for a key", Screen::projects, "Members", {"-x", "-x", ""}, "d",
       "\"-x\" begins with \"-\" and would be read as a flag: run the command from the palette instead"},
      {"a flag to edit", Screen::projects, "Teams", {"--all", "--all", ""}, "a",
       "\"--all\" begins with \"-\" and would be read as a flag: run the command from the palette instead"},
      {"a flag for a console", Screen::apps, "Sandboxes", {"-x", "-x", ""}, "c",
       "\"-x\" begins with \"-\" and would be read as a flag: open its console from the palette"},
      {"an address without a row", Screen::apps, "Domains", {}, "o", "select a row first"},
  };
  for (const Case& c : cases) {
    Model m = onTab(c.screen, c.view, c.row);
    if (c.row.text.empty()) m.vw.rows.clear();
    // A working console hook makes sure that the refusal comes from the row and not from a missing
    // hook. The open hook fails the test if it is reached.
    m.opt.console = [](const std::string&, const std::string&, const std::string&) { return ChildProcess{}; };
    m.opt.open = [](const std::string&) { ADD_FAILURE() << "opened"; };
    std::optional<Cmd> cmd = viewKey(m, press(c.key));
    // A value holding an empty Cmd means that the key was taken and there is nothing to run.
    ASSERT_TRUE(cmd) << c.name;
    EXPECT_TRUE(cmd->empty()) << c.name;
    ASSERT_NE(m.err, nullptr) << c.name;
    EXPECT_EQ(m.err->message(), c.error) << c.name;
    EXPECT_EQ(m.confirm, Question::none) << c.name;
    EXPECT_FALSE(m.pal.open) << c.name;
    EXPECT_TRUE(m.activity.empty()) << c.name;
  }
  // Actions that need no row work on an empty view.
  Model members = onTab(Screen::projects, "Members", {});
  members.vw.rows.clear();
  // "n" names somebody new, so the missing row is no reason to refuse.
  viewKey(members, press("n"));
  EXPECT_EQ(members.pal.line, "members invite ");
}

}  // namespace
}  // namespace vorn::tui
