/*
 * Checks which part of the interface receives a key. A press is offered to the open modes first,
 * such as a waiting question, an overlay, a prompt, the palette or the organisation picker, and
 * reaches the tabs and screen keys only when none of them takes it. Two inputs differ: a paste is
 * only ever text, and ctrl+z suspends from any mode without changing it. The remaining tests cover
 * tabs, the steps back, list movement and the keys that prepare a command. Most call key on a
 * prepared model and read the changed fields and the returned command.
 */
#include "tui/keys/dispatch.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/text.h"
#include "tui/keys/editor.h"
#include "tui/model_fixture.h"
#include "tui/state/visible.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::press;
using testing::runTask;
using testing::startModel;

// A key may return several commands grouped together, so the quit is looked for among the leaves
// and not only at the top.
bool quits(const Cmd& cmd) {
  for (const Cmd* leaf : leaves(cmd)) {
    if (leaf->as<Quit>() != nullptr) return true;
  }
  return false;
}

Model projectsScreen() {
  Model m = startModel(std::make_shared<FakeAPI>());
  // Loading is switched off so that a test can tell whether a key started a load.
  m.loading = false;
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"},
                client::Project{.id = "p3", .name = "Docs"}};
  return m;
}

TEST(KeyDispatch, EarlierModesTakeTheKeyFirst) {
  struct Case {
    const char* name;
    // Opens one mode or more on the projects screen before the single key press.
    std::function<void(Model&)> setUp;
    std::function<void(const Model&)> check;
  };
  const std::vector<Case> cases{
      {"a question answers before anything else",
       [](Model& m) {
         // Three modes are open at once. The q counts as a refusal of the question and goes no
         // further: the help stays open.
         m.confirm = Question::restart;
         m.showHelp = true;
         m.filtering = true;
       },
       [](const Model& m) {
         EXPECT_EQ(m.confirm, Question::none);
         EXPECT_EQ(m.notice, "Cancelled");
         EXPECT_TRUE(m.showHelp);
       }},
      {"an overlay only closes", [](Model& m) { m.showActivity = true; },
       [](const Model& m) { EXPECT_FALSE(m.showActivity); }},
      {"the search prompt outranks the palette",
       [](Model& m) {
         m.log.searching = true;
         m.pal.open = true;
       },
       [](const Model& m) { EXPECT_TRUE(m.log.searching); }},
      {"the palette outranks the filter",
       [](Model& m) {
         m.pal.open = true;
         m.filtering = true;
       },
       [](const Model& m) { EXPECT_EQ(m.filter, ""); }},
      {"the filter prompt types the key", [](Model& m) { m.filtering = true; },
       [](const Model& m) { EXPECT_EQ(m.filter, "q"); }},
      {"the organisation picker closes without quitting", [](Model& m) { m.orgs.open = true; },
       [](const Model& m) { EXPECT_FALSE(m.orgs.open); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = projectsScreen();
    c.setUp(m);
    // The same key serves all cases because q would quit on the bare projects screen; a key that
    // slips past its mode is noticed at once.
    Cmd cmd = key(m, press("q"));
    EXPECT_FALSE(quits(cmd));
    c.check(m);
  }
}

TEST(KeyDispatch, QuitsOnlyOnceTheHelpIsClosed) {
  Model m = projectsScreen();
  m.showHelp = true;
  // This q is used up by closing the help, so it takes another press to quit.
  EXPECT_FALSE(quits(key(m, press("q"))));
  EXPECT_FALSE(m.showHelp);
  EXPECT_TRUE(quits(key(m, press("ctrl+c"))));
}

TEST(FilterPrompt, TypesLettersAndDigitsButNotNamedKeys) {
  Model m = projectsScreen();
  key(m, press("/"));
  ASSERT_TRUE(m.filtering);
  // Named keys such as tab and up type nothing, but space types a blank, and é counts as a letter
  // although it is two bytes long.
  for (const char* name : {"q", "j", "1", "tab", "up", "space", "é"}) key(m, press(name));
  EXPECT_EQ(m.filter, "qj1 é");
  key(m, press("backspace"));
  // Backspace removes é as one character, not its last byte.
  EXPECT_EQ(m.filter, "qj1 ");
  key(m, press("enter"));
  EXPECT_FALSE(m.filtering);
  // Enter closes the prompt and keeps the filter in force.
  EXPECT_EQ(m.filter, "qj1 ");
  key(m, press("/"));
  key(m, press("x"));
  key(m, press("ctrl+c"));
  EXPECT_FALSE(m.filtering);
  // Cancelling empties the filter altogether; it does not go back to the text that enter had
  // accepted.
  EXPECT_EQ(m.filter, "");
}

// A paste is text where text is typed and nothing anywhere else: pasted
// letters never answer a question, close an overlay or act as a key.
TEST(KeyDispatch, APasteIsTextForThePromptsAndNeverAKeyPress) {
  // As a key press, y would answer the restart question with yes.
  const Key pasteY{.text = "y", .paste = true};
  // The text spells the name of a key, so it shows that a paste is never looked up by name.
  const Key pasteEsc{.text = "esc", .paste = true};
  struct Case {
    const char* name;
    std::function<void(Model&)> setUp;
    Key paste;
    std::function<void(const Model&, const Cmd&)> check;
  };
  const std::vector<Case> cases{
      {"a question waits", [](Model& m) { m.confirm = Question::restart; }, pasteY,
       [](const Model& m, const Cmd& cmd) {
         EXPECT_EQ(m.confirm, Question::restart);
         EXPECT_TRUE(cmd.empty());
       }},
      {"the help is shown", [](Model& m) { m.showHelp = true; }, pasteY,
       [](const Model& m, const Cmd&) { EXPECT_TRUE(m.showHelp); }},
      {"the app screen", [](Model&) {}, Key{.text = "q", .paste = true},
       [](const Model& m, const Cmd& cmd) {
         EXPECT_TRUE(cmd.empty());
         EXPECT_EQ(m.screen, Screen::app);
       }},
      {"the organisation picker",
       [](Model& m) {
         // Two organisations are listed so that a real j would have somewhere to move the cursor.
         m.orgs = OrgPicker{.open = true, .list = {{}, {}}};
       },
       Key{.text = "j", .paste = true}, [](const Model& m, const Cmd&) { EXPECT_EQ(m.orgs.cursor, 0); }},
      {"the filter prompt", [](Model& m) { m.filtering = true; }, pasteEsc,
       [](const Model& m, const Cmd&) {
         EXPECT_TRUE(m.filtering);
         EXPECT_EQ(m.filter, "esc");
       }},
      {"the search prompt", [](Model& m) { m.log.searching = true; }, pasteEsc,
       [](const Model& m, const Cmd&) { EXPECT_EQ(m.log.searchInput, "esc"); }},
      {"the palette's list", [](Model& m) { m.pal = Palette{.open = true}; }, pasteEsc,
       [](const Model& m, const Cmd&) {
         EXPECT_TRUE(m.pal.open);
         EXPECT_EQ(m.pal.filter, "esc");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    c.setUp(m);
    Cmd cmd = key(m, c.paste);
    c.check(m, cmd);
  }
}

// A paste copied with its line end types the text and runs nothing; a line
// end inside it stays, to be seen.
TEST(KeyDispatch, APasteLosesItsTrailingLineEndsOnly) {
  struct Case {
    const char* name;
    std::function<void(Model&)> setUp;
    // Reads the text field that the mode types into, so the same pastes can be checked against
    // each prompt.
    std::function<std::string(const Model&)> field;
  };
  const std::vector<Case> cases{
      {"the palette's list", [](Model& m) { m.pal = Palette{.open = true}; },
       [](const Model& m) { return m.pal.filter; }},
      {"the line editor", [](Model& m) { m.pal = editLine(""); }, [](const Model& m) { return m.pal.line; }},
      {"the filter prompt", [](Model& m) { m.filtering = true; }, [](const Model& m) { return m.filter; }},
      {"the search prompt", [](Model& m) { m.log.searching = true; },
       [](const Model& m) { return m.log.searchInput; }},
  };
  struct Paste {
    // As pasted, with carriage returns, newlines or both at the end.
    std::string text;
    // What should remain. "one\rtwo\r" loses only its last character, and a lone "\r" leaves
    // nothing.
    std::string typed;
  };
  const std::vector<Paste> pastes{
      {"projects list\r", "projects list"},
      {"projects list\r\n", "projects list"},
      {"projects list\n\n", "projects list"},
      {"one\rtwo\r", "one\rtwo"},
      {"\r", ""},
  };
  for (const Case& c : cases) {
    for (const Paste& paste : pastes) {
      SCOPED_TRACE(::testing::Message() << c.name << ": " << text::quoted(paste.text));
      Model m = appScreen(std::make_shared<FakeAPI>());
      c.setUp(m);
      Cmd cmd = key(m, Key{.text = paste.text, .paste = true});
      // An empty command, the still open field and the empty activity together show that the line
      // end was not taken for enter.
      EXPECT_TRUE(cmd.empty());
      EXPECT_EQ(c.field(m), paste.typed);
      EXPECT_TRUE(m.pal.open || m.filtering || m.log.searching) << "the paste closed its field";
      EXPECT_EQ(m.activity.size(), 0u);
    }
  }
}

// ctrl+z stops the view from any mode, and the mode is still there when
// the view is continued.
TEST(KeyDispatch, CtrlZSuspendsFromEveryModeAndLeavesItOpen) {
  struct Case {
    const char* name;
    std::function<void(Model&)> setUp;
  };
  const std::vector<Case> cases{
      {"the app screen", [](Model&) {}},
      {"a question waits", [](Model& m) { m.confirm = Question::restart; }},
      {"the help is shown", [](Model& m) { m.showHelp = true; }},
      {"the activity is shown", [](Model& m) { m.showActivity = true; }},
      {"the search prompt",
       [](Model& m) {
         m.log.searching = true;
         m.log.searchInput = "err";
       }},
      {"the organisation picker", [](Model& m) { m.orgs = OrgPicker{.open = true, .list = {{}, {}}, .cursor = 1}; }},
      {"the palette's list", [](Model& m) { m.pal = Palette{.open = true, .filter = "dep", .cursor = 2}; }},
      {"the line editor", [](Model& m) { m.pal = editLine("sandbox create NAME"); }},
      {"the filter prompt",
       [](Model& m) {
         m.filtering = true;
         m.filter = "we";
       }},
  };
  // The fields of every mode, as one text.
  auto modes = [](const Model& m) {
    // One text holds the fields of all modes, so a single comparison finds a change in any of
    // them. A field added to a mode has to be added here as well, or its loss goes unnoticed.
    return fmt::format("question {} help {} activity {} search {} {} orgs {} {} palette {} {} {} {} {} {} {} {} "
                       "filter {} {} screen {} tab {}",
                       static_cast<int>(m.confirm), m.showHelp, m.showActivity, m.log.searching, m.log.searchInput,
                       m.orgs.open, m.orgs.cursor, m.pal.open, m.pal.editing, m.pal.filter, m.pal.cursor, m.pal.line,
                       m.pal.pos, m.pal.selFrom, m.pal.selTo, m.filtering, m.filter, static_cast<int>(m.screen),
                       m.tab);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model m = appScreen(std::make_shared<FakeAPI>());
    c.setUp(m);
    const std::string before = modes(m);
    // The key carries a stroke and no text, so a prompt that is open has nothing to type.
    Cmd cmd = key(m, Key{.stroke = "ctrl+z"});
    EXPECT_NE(cmd.as<Suspend>(), nullptr);
    EXPECT_EQ(modes(m), before);
  }
}

// Digits pick by position, so 9 means index 8. Stepping wraps round at both ends: the projects
// screen has tabs 0 to 10, the app screen 0 to 8, so left from 0 gives 10 on one and 8 on the
// other.
TEST(Tabs, KeysPickTheTabOfEachScreen) {
  struct Case {
    Screen screen;
    int from;
    const char* key;
    int to;
  };
  const std::vector<Case> cases{
      {Screen::projects, 0, "9", 8},
      {Screen::apps, 0, "9", 8},
      {Screen::app, 0, "9", 8},
      {Screen::projects, 10, "tab", 0},
      {Screen::projects, 0, "shift+tab", 10},
      {Screen::app, 0, "left", 8},
      {Screen::app, 8, "l", 0},
      {Screen::app, 0, "h", 8},
      {Screen::app, 1, "right", 2},
      {Screen::app, 2, "1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.screen) << " " << c.from << " " << c.key);
    Model m = appScreen(std::make_shared<FakeAPI>());
    m.screen = c.screen;
    m.tab = c.from;
    key(m, press(c.key));
    EXPECT_EQ(m.tab, c.to);
    EXPECT_EQ(m.screen, c.screen);
  }
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.screen = Screen::projects;
  // The same index means a different tab on each screen, so the names have to be taken for the
  // screen being shown.
  EXPECT_EQ(tabNames(m)[8], "Approvals");
  m.screen = Screen::app;
  EXPECT_EQ(tabNames(m)[8], "Staged");
}

TEST(Tabs, SameTabChangesNothingAndNewTabClearsItsState) {
  Model m = projectsScreen();
  m.cursor = 2;
  m.notice = "hello";
  // Tab 1 is already open: no load starts, and the cursor and the notice stay as they were.
  EXPECT_TRUE(key(m, press("1")).empty());
  EXPECT_EQ(m.cursor, 2);
  EXPECT_EQ(m.notice, "hello");

  m.filter = "o";
  m.vw.name = "Ledger";
  key(m, press("4"));
  EXPECT_EQ(m.tab, 3);
  EXPECT_EQ(m.cursor, 0);
  EXPECT_EQ(m.notice, "");
  // The data shown by the old tab is dropped, so it cannot appear under the new one while that is
  // loading.
  EXPECT_EQ(m.vw.name, "");
  EXPECT_TRUE(m.loading);
  EXPECT_EQ(m.filter, "o");  // the filter outlives a change of tab
}

// Each press undoes one thing only, starting with the narrowest. Dropping the replica needs new
// data and returns a command, while dropping the filter only changes what is shown and returns
// none.
TEST(BackChain, ClearsReplicaThenFilterThenLeavesTheApp) {
  auto api = std::make_shared<FakeAPI>();
  Model m = appScreen(api);
  m.log.replica = "alloc-1";
  m.filter = "err";

  Cmd reload = key(m, press("esc"));
  EXPECT_EQ(m.log.replica, "");
  EXPECT_EQ(m.filter, "err");
  EXPECT_TRUE(m.loading);
  runTask(reload);
  EXPECT_EQ(api->calls().front(), "getDeploymentStatus p1 web");

  // Backspace goes back just as esc does when no prompt is open.
  EXPECT_TRUE(key(m, press("backspace")).empty());
  EXPECT_EQ(m.filter, "");
  EXPECT_EQ(m.screen, Screen::app);

  key(m, press("esc"));
  EXPECT_EQ(m.screen, Screen::apps);
  // The cursor returns to the app that was open, not to the top of the list.
  EXPECT_EQ(m.cursor, 1);  // on "web"
  EXPECT_EQ(m.app.appName, "web");
}

TEST(BackChain, DataTabGoesToTheFirstTabThenToTheProjects) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.screen = Screen::apps;
  // The open project is put second, so that a cursor of 1 proves it was looked up and not just
  // reset.
  m.projects = {client::Project{.id = "p0", .name = "x"}, m.project};
  m.tab = 3;
  m.cursor = 4;
  key(m, press("esc"));
  EXPECT_EQ(m.screen, Screen::apps);
  EXPECT_EQ(m.tab, 0);
  // The old cursor belonged to the data tab's rows and means nothing on the first tab.
  EXPECT_EQ(m.cursor, 0);
  key(m, press("esc"));
  EXPECT_EQ(m.screen, Screen::projects);
  EXPECT_EQ(m.cursor, 1);

  m.notice = "n";
  m.err = std::make_shared<Error>("e");
  // The projects screen has nothing behind it, so esc here only clears the messages.
  key(m, press("esc"));
  EXPECT_EQ(m.screen, Screen::projects);
  EXPECT_EQ(m.notice, "");
  EXPECT_EQ(m.err, nullptr);
}

TEST(Navigation, MovesWithinTheListAndScrollsTheLogs) {
  Model m = projectsScreen();
  key(m, press("pgdown"));
  // A page is longer than the three projects, so the cursor stops at the last one.
  EXPECT_EQ(m.cursor, 2);
  key(m, press("pgup"));
  EXPECT_EQ(m.cursor, 0);

  Model app = appScreen(std::make_shared<FakeAPI>());
  for (int i = 0; i < 3; ++i) key(app, press("up"));
  // On the app screen up adds to the scroll; down takes away and stops at 0, even with two presses
  // more than needed.
  EXPECT_EQ(app.scroll, 3);
  for (int i = 0; i < 5; ++i) key(app, press("down"));
  EXPECT_EQ(app.scroll, 0);
}

TEST(Navigation, OpensTheSelectedProjectAndApp) {
  auto api = std::make_shared<FakeAPI>();
  Model m = startModel(api);
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"}};
  m.filter = "nothing";
  // The filter matches no project, so there is no row to open and enter does nothing.
  EXPECT_TRUE(key(m, press("enter")).empty());
  EXPECT_EQ(m.screen, Screen::projects);

  // The cursor counts rows that pass the filter, and case is ignored: row 0 under "BLO" is blog,
  // the second project.
  m.filter = "BLO";
  Cmd load = key(m, press("enter"));
  EXPECT_EQ(m.screen, Screen::apps);
  EXPECT_EQ(m.project.id, "p2");
  // The filter was meant for the projects and would hide apps if it came along.
  EXPECT_EQ(m.filter, "");
  runTask(load);
  EXPECT_EQ(api->calls().back(), "listDeployments p2");

  m.apps = {client::Deployment{.appName = "web", .hostname = "web.example"},
            client::Deployment{.appName = "worker", .status = "stopped"}};
  // Apps are matched by status too, which is how worker is found here.
  m.filter = "STOPPED";
  key(m, press("l"));
  EXPECT_EQ(m.screen, Screen::app);
  EXPECT_EQ(m.app.appName, "worker");
  EXPECT_EQ(m.tab, 0);
}

TEST(Navigation, EnterOnADataTabOpensNothing) {
  Model m = projectsScreen();
  m.tab = 2;
  // On a data tab the rows are not projects, so the cursor must not be used to pick one.
  key(m, press("enter"));
  EXPECT_EQ(m.screen, Screen::projects);
}

TEST(ScreenKeys, DeleteAsksForTheProjectThatPassesTheFilter) {
  Model m = projectsScreen();
  // Points past the single row left by the filter; the key has to settle on blog and not on Docs,
  // which is third in the full list.
  m.cursor = 2;
  m.filter = "blo";
  key(m, press("D"));
  EXPECT_EQ(m.confirm, Question::run);
  // Nothing is deleted yet: the command waits as a list of arguments until the question is
  // answered.
  EXPECT_EQ(m.pending, (std::vector<std::string>{"projects", "delete", "blog"}));
}

TEST(ScreenKeys, OrganisationPickerNeedsASwitcher) {
  Model m = projectsScreen();
  EXPECT_TRUE(key(m, press("O")).empty());
  EXPECT_FALSE(m.loading);
}

TEST(ScreenKeys, DeployAsksOnTheAppsTab) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.screen = Screen::apps;
  key(m, press("+"));
  // The command names the open project, so the user need not type it.
  EXPECT_EQ(m.pending, (std::vector<std::string>{"deploy", "--project", "shop"}));
}

}  // namespace
}  // namespace vorn::tui
