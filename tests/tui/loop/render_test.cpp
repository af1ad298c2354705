/*
 * Checks what the terminal view draws by building a tui::Model by hand, turning it into a frame
 * with tui::view and reading back the rows a terminal of the same size shows. Most tests compare
 * those rows with literal screens; others sweep many sizes and look only for rows that must not be
 * lost, or inspect colours and raw escape bytes. The model is the sole input, so a test sets its
 * size, screen, tab, cursor and overlay fields before the frame is made. Small builders supply
 * shared starting models, and tests then change the fields they care about.
 */
#include "tui/loop/render.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>

#include "tui/keys/editor.h"
#include "tui/model_fixture.h"
#include "tui/models.h"
#include "tui/terminal_screen.h"

namespace vorn::testing {
namespace {

using Rows = std::vector<std::string>;

// Log and update times are set in UTC but expected in local time, one hour ahead: 07:00:01Z is
// drawn as 08:00:01. The expected rows therefore hold only under this fixture's local time.
class RenderTest : public LocalTimeTest {};

// The rows a frame shows, empty rows at the bottom left out.
Rows drawn(const tui::Model& m) {
  // The frame is shown at the model's own width and height, so a test that changes the size has to
  // change it in the model before calling this.
  Rows rows = shownRows(tui::view(m), m.width, m.height);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Only trailing empty rows are gone. Blank rows between the parts of a screen stay, so row
  // indexes used by the tests still count from the top of the terminal.
  return rows;
}

// Sixty columns are too few for the whole tab row, and cursor 1 selects "blog", the second
// project. The header, tabs and their blanks fill rows 0 to 3, which puts the projects on rows 4
// to 6.
tui::Model projectsScreen() {
  tui::Model m = sizedModel(60, 14);
  m.org = "acme";
  m.balance = "12.50 EUR";
  m.projects = {project("shop"), project("blog"), project("data")};
  m.cursor = 1;
  return m;
}

// The base for most app tests. Its three log lines come from two replicas, and the tests that
// sweep sizes rely on the last one, "GET /newest 200", being the newest.
tui::Model appScreen() {
  tui::Model m = sizedModel(80, 24);
  m.org = "acme";
  m.screen = tui::Screen::app;
  m.project = project("shop");
  m.app = deployment("web", "running", "web.acme.example");
  // The runtime state is drawn beside the deployment's own status, so "running" and "unhealthy"
  // can stand in one row.
  m.status = client::DeploymentStatus{.nomadStatus = "running", .healthy = false};
  m.updated = client::Time::parse("2026-12-07T07:02:08Z")->toTimePoint();
  // Replica ids are drawn by their first eight characters, a1b2c3d4e5f6 as a1b2c3d4. The tab in
  // the second line is there to test expansion: "GET /health" is 11 cells, so five spaces bring it
  // to 16, counted from the start of the message and not of the row.
  m.log.lines = {logLine("2026-12-07T07:00:01Z", "a1b2c3d4e5f6", "GET / 200"),
                 logLine("2026-12-07T07:00:02Z", "ffeeddccbbaa", "GET /health\t200"),
                 logLine("2026-12-07T07:00:03Z", "a1b2c3d4e5f6", "GET /newest 200")};
  return m;
}

// One screen to compare in full: a name for the failure trace, a function that builds the model,
// and the rows expected from the top down without trailing empty ones.
struct Golden {
  const char* name;
  // A function rather than a finished model, so the model is built inside the loop, after the
  // case's name is on the trace.
  std::function<tui::Model()> model;
  Rows rows;
};

TEST_F(RenderTest, FramesShowOnATerminalOfTheirSizeAsDrawn) {
  const Golden cases[] = {
      {"projects: tab row cut, key help broken between items",
       projectsScreen,
       {"vornctl  acme  balance 12.50 EUR  › projects", "",
        " 1 Projects  2 All apps  3 Ledger  4 Payments  5 Members  6…", "", "  shop", "› blog", "  data", "",
        "enter open · n new project · D delete", "tab view · ↑/↓ select · : commands · / filter · r reload",
        "y copy · H activity · O org · ? help · q quit"}},
      {"apps: a pending question outranks loading and an error",
       [] {
         // Question, loading flag and error are all set at once; the expected rows hold the
         // question alone, with no trace of "boom" or of loading.
         tui::Model m = sizedModel(80, 12);
         m.screen = tui::Screen::apps;
         m.project = project("shop");
         m.apps = {deployment("web", "running", "web.acme.example"), deployment("worker", "failed")};
         // The second row has another kind than the first, which shows that the KIND column
         // follows each deployment and not the tab.
         m.apps[1].kind = "sandbox";
         m.confirm = tui::Question::restart;
         m.app = m.apps[0];
         m.loading = true;
         m.err = std::make_shared<Error>("boom");
         return m;
       },
       {"vornctl  › shop", "", " 1 Apps  2 Sandboxes  3 Secrets  4 Volumes  5 Snapshots  6 Domains  7 Databases…", "",
        "› web                      app      running    1 CPU   512 MB  web.acme.example",
        "  worker                   sandbox  failed     1 CPU   512 MB", "", "Restart web? (y/n)",
        "enter open · + deploy here · n new sandbox",
        "tab view · ↑/↓ select · : commands · / filter · r reload · y copy · H activity", "O org · ? help · q quit"}},
      {"app: logs of two replicas, live and scrolled, tabs expanded",
       [] {
         tui::Model m = appScreen();
         // Having a follower is what makes the logs live: the "live" row appears and the key help
         // offers "f stop live" where it otherwise says "f live".
         m.log.follow = std::make_shared<tui::Follower>(Context().withCancel());
         // Scrolling counts back from the newest line, so 1 hides "GET /newest 200" and the window
         // says that one newer line lies below.
         m.scroll = 1;
         return m;
       },
       {"vornctl  acme  › shop › web", "",
        " 1 Logs  2 Events  3 Metrics  4 Revisions  5 Env  6 Alerts  7 Runs  8 Files  9 …", "",
        "Status   running  runtime running, unhealthy", "Image    registry.example/acme/web:1.4",
        "Size     1 CPU, 512 MB, replicas 1 to 3", "URL      https://web.acme.example", "updated 08:02:08", "",
        "live  (esc clears)", "08:00:01 a1b2c3d4 GET / 200", "08:00:02 ffeeddcc GET /health     200",
        "… 1 newer lines below", "", "c console · f stop live · S search · p replica · m range (1h) · R restart",
        "s start · x stop · u scale · D delete · o open · a auto (on)",
        "←/→ view · ↑/↓ scroll · : commands · / filter · r reload · y copy · H activity",
        "O org · ? help · esc back · q quit"}},
      {"app, a data tab: its actions, then the lists' line",
       [] {
         tui::Model m = appScreen();
         // At 100 columns all nine tabs fit, whereas at 80 the row is cut after "9 ".
         m.width = 100;
         m.height = 14;
         // Tabs count from zero here and from one on screen, so 8 is the tab drawn as "9 Staged".
         m.tab = 8;
         m.vw = tui::ViewState{.name = "Staged", .text = {"Staged version: none"}};
         return m;
       },
       {"vornctl  acme  › shop › web", "",
        " 1 Logs  2 Events  3 Metrics  4 Revisions  5 Env  6 Alerts  7 Runs  8 Files  9 Staged", "",
        "Staged version: none", "", "p promote · w discard",
        "tab view · ↑/↓ select · : commands · / filter · r reload · y copy · H activity · O org · ? help",
        "q quit"}},
      {"all apps: the table under its header",
       [] {
         tui::Model m = sizedModel(80, 12);
         m.tab = 1;
         // The first address is longer than the room left at 80 columns and ends in "…"; the
         // second app has an empty status, which is drawn as "unknown".
         m.all = {tui::AllRow{project("shop"), deployment("web", "running", "web.acme.example")},
                  tui::AllRow{project("blog"), deployment("cms", "")}};
         return m;
       },
       {"vornctl  › projects", "", " 1 Projects  2 All apps  3 Ledger  4 Payments  5 Members  6 Invites  7 Teams  8…",
        "", "  PROJECT              APP                      KIND     STATUS     ADDRESS",
        "› shop                 web                      app      running    web.acme.ex…",
        "  blog                 cms                      app      unknown", "", "enter open",
        "tab view · ↑/↓ select · : commands · / filter · r reload · y copy · H activity", "O org · ? help · q quit"}},
      {"help overlay: in place of tabs, body and key help",
       [] {
         // The overlay takes 25 rows, so a height of 26 shows it whole.
         tui::Model m = sizedModel(80, 26);
         m.showHelp = true;
         m.err = std::make_shared<Error>("hidden under the overlay");
         return m;
       },
       {"vornctl  › projects",
        "",
        "Everywhere",
        "  ↑/↓ or j/k, mouse   move           enter or click   open        esc   back",
        "  tab, 1-9            switch view    /                filter      r     reload",
        "  :                   all vornctl commands, filled in with project and app",
        "  !                   type any vornctl command",
        "  y                   copy name, id or address           O  switch org    q  qu…",
        "",
        "Org (projects screen)",
        "  Projects, All apps, Ledger (t top up), Payments, Members, Invites, Teams,",
        "  Tokens, Approvals, Audit, Channels; n new project, D delete project",
        "",
        "Project",
        "  Apps (+ deploy from this folder, n new sandbox), Sandboxes, Secrets,",
        "  Volumes, Databases, Jobs, Network",
        "",
        "App",
        "  Logs, Events, Metrics, Revisions (b roll back), Env, Alerts, Staged",
        "  c console   f live logs   R restart   s start   x stop   u scale",
        "  D delete    o open in browser         a auto refresh on/off",
        "",
        "Every change asks first (y/n). The keys of a view are shown at the bottom.",
        "",
        "any key closes"}},
      {"a small terminal: the list windowed to the cursor, a blank row given up for the key help",
       [] {
         // Six rows of key help at this width leave five for the rest: header, tabs, a blank, one
         // project and another blank. The blank between header and tabs is the one dropped.
         tui::Model m = sizedModel(30, 11);
         for (int i = 0; i < 20; ++i) m.projects.push_back(project("p" + std::to_string(i)));
         // Names start at p0, so cursor 15 is p15, far outside a window that began at the top of
         // the list.
         m.cursor = 15;
         return m;
       },
       {"vornctl  › projects", " 1 Projects  2 All apps  3 Le…", "", "› p15", "", "enter open · n new project",
        "D delete", "tab view · ↑/↓ select", ": commands · / filter", "r reload · y copy · H activity",
        "O org · ? help · q quit"}},
      {"a low terminal: the log window keeps the newest lines",
       [] {
         tui::Model m = appScreen();
         m.height = 17;
         m.log.lines.clear();
         for (int i = 1; i <= 20; ++i)
           m.log.lines.push_back(logLine("2026-12-07T07:00:00Z", "", "line " + std::to_string(i)));
         return m;
       },
       {"vornctl  acme  › shop › web", "",
        " 1 Logs  2 Events  3 Metrics  4 Revisions  5 Env  6 Alerts  7 Runs  8 Files  9 …", "",
        "Status   running  runtime running, unhealthy", "Image    registry.example/acme/web:1.4",
        "Size     1 CPU, 512 MB, replicas 1 to 3", "URL      https://web.acme.example", "updated 08:02:08", "",
        "08:00:00 line 19", "08:00:00 line 20", "",
        "c console · f live · S search · p replica · m range (1h) · R restart · s start",
        "x stop · u scale · D delete · o open · a auto (on)",
        "←/→ view · ↑/↓ scroll · : commands · / filter · r reload · y copy · H activity",
        "O org · ? help · esc back · q quit"}},
      {"a low terminal: the palette keeps its highlighted row",
       [] {
         // Ten rows leave four for the twelve commands. With the cursor on index 6 the window
         // shows cmd-3 to cmd-6, the highlighted row last.
         tui::Model m = sizedModel(60, 10);
         for (int i = 0; i < 12; ++i) {
           std::string path = "cmd-" + std::to_string(i);
           m.opt.commands.push_back(tui::Command{.path = path, .use = path, .shortText = "does " + std::to_string(i)});
         }
         m.pal = tui::Palette{.open = true, .cursor = 6};
         return m;
       },
       {"vornctl  › projects", "", "Commands  :█", "", "  cmd-3                        does 3",
        "  cmd-4                        does 4", "  cmd-5                        does 5",
        "› cmd-6                        does 6", "", "type to search · ↑/↓ select · enter edit · esc close"}},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(c.name);
    // A mismatch does not stop the loop, so one run reports all the cases that differ.
    EXPECT_EQ(drawn(c.model()), c.rows);
  }
}

// Too low for the summary and the log window, the app screen gives up the
// summary's rows, then the blank, header and tab rows and the key help's
// later lines, never the newest log line.
TEST_F(RenderTest, TheNewestLogLineShowsAtAnyHeightFromFive) {
  struct Size {
    int width, height;
    bool notice;
  };
  // The narrow sizes make the key help wrap into more rows, which squeezes the log harder. Forty
  // columns still hold the expected line uncut, as it is 33 cells long.
  std::vector<Size> sizes{{40, 10, false}, {40, 10, true}, {40, 5, false}};
  for (int height = 5; height <= 14; ++height) {
    sizes.push_back({120, height, false});
    // A notice needs a row of its own, so the same height is tried again with one row less to
    // share out.
    sizes.push_back({120, height, true});
  }
  for (const Size& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height << (size.notice ? " with a notice" : ""));
    tui::Model m = appScreen();
    m.width = size.width;
    m.height = size.height;
    if (size.notice) m.notice = "Copied web";
    const tui::Frame frame = tui::view(m);
    // Counted on the frame itself, since the rows read back from the screen are already bound to
    // the terminal's height.
    EXPECT_LE(frame.size(), static_cast<size_t>(m.height));
    Rows rows = shownRows(frame, m.width, m.height);
    const auto newest = std::find(rows.begin(), rows.end(), "08:00:03 a1b2c3d4 GET /newest 200");
    // This has to stop the test: the code below steps to the row after the match, which must not
    // be done from the end of the rows.
    ASSERT_NE(newest, rows.end()) << ::testing::PrintToString(rows);
    // The log window ends with the newest line.
    if (newest + 1 != rows.end()) {
      // The log lines of this model start with 08:00:01 to 08:00:03, so this prefix catches an
      // older line drawn below the newest. The summary's time does not match, because its row
      // starts with "updated".
      EXPECT_FALSE((newest + 1)->starts_with("08:00:0")) << *(newest + 1);
    }
  }
}

// Whatever a low terminal cuts, what the next key answers or types into
// stays on screen, and so does the first line of the key help under it.
TEST_F(RenderTest, TheStatusLineAndTheFirstKeyHelpLineSurviveEveryHeight) {
  // A way of taking input on the app screen: the change that enters it, and the row beginnings
  // that have to survive at all sizes tried.
  struct Mode {
    const char* name;
    std::function<void(tui::Model&)> set;
    std::vector<std::string> shown;  // beginnings of rows that must be on screen
  };
  const std::vector<Mode> modes{
      {"question", [](tui::Model& m) { m.confirm = tui::Question::restart; }, {"Restart web? (y/n)", "c console"}},
      {"question under an error",
       [](tui::Model& m) {
         m.confirm = tui::Question::restart;
         m.err = std::make_shared<Error>("boom");
       },
       {"Restart web? (y/n)", "c console"}},
      {"filter",
       [](tui::Model& m) {
         m.filtering = true;
         m.filter = "get";
       },
       {"/get█", "c console"}},
      {"editor", [](tui::Model& m) { m.pal = tui::editLine("deployments get web "); }, {"vornctl deployme", "←/→ move"}},
      {"palette",
       [](tui::Model& m) {
         // The filter matches all the "deployments" commands added below, so cursor 2 highlights
         // "deployments 2". The notice is set too, to show that it keeps its row under the
         // palette.
         m.pal = tui::Palette{.open = true, .filter = "dep", .cursor = 2};
         m.notice = "Copied web";
       },
       {"Commands  :dep█", "› deployments 2", "Copied web", "type to search"}},
  };
  for (const Mode& mode : modes) {
    for (int width : {20, 40, 120}) {
      // Five modes, three widths and twenty heights make 300 frames, which is why the trace
      // carries the mode and the size.
      for (int height = 5; height <= 24; ++height) {
        SCOPED_TRACE(::testing::Message() << mode.name << " at " << width << "x" << height);
        tui::Model m = appScreen();
        for (int i = 0; i < 12; ++i) {
          std::string path = "deployments " + std::to_string(i);
          m.opt.commands.push_back(tui::Command{.path = path, .use = path, .shortText = "does " + std::to_string(i)});
        }
        m.width = width;
        m.height = height;
        mode.set(m);
        const tui::Frame frame = tui::view(m);
        EXPECT_LE(frame.size(), static_cast<size_t>(height));
        const Rows rows = shownRows(frame, width, height);
        for (const std::string& start : mode.shown) {
          // Wider texts are cut at narrow widths; their start shows.
          const std::string wanted = start.substr(0, std::min(start.size(), static_cast<size_t>(width - 1)));
          EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return row.starts_with(wanted); }),
                    rows.end())
              << wanted << " in " << ::testing::PrintToString(rows);
        }
      }
    }
  }
}

TEST_F(RenderTest, TheSelectedRowAndTheQuestionHaveTheirColours) {
  tui::Model m = projectsScreen();
  m.confirm = tui::Question::run;
  // The question is put together from these words, joined by spaces after the program name.
  m.pending = {"projects", "delete", "blog"};
  TerminalScreen screen(m.width, m.height);
  // Colours are lost in plain rows, so the frame's bytes are written to an emulated screen whose
  // cells can be asked for their look by row and column, both from zero.
  screen.write(frameBytes(tui::view(m), m.width, m.height));
  EXPECT_EQ(screen.rows()[8], "Run vornctl projects delete blog? (y/n)");
  EXPECT_EQ(screen.look(0, 0).fg, 0x7C3AED);  // the program name
  EXPECT_TRUE(screen.look(0, 0).bold);
  EXPECT_EQ(screen.look(5, 2).bg, 0x7C3AED);  // "blog" selected
  EXPECT_EQ(screen.look(5, 2).fg, 0xFFFFFF);
  // The row above the selection, "shop", must keep the default background, so the highlight has
  // not spread beyond its row.
  EXPECT_EQ(screen.look(4, 2).bg, -1);
  EXPECT_EQ(screen.look(8, 0).fg, 0xEAB308);
}

// Names, states, log lines and errors that try to steer the terminal show
// their control characters as text and change nothing else on the screen.
TEST_F(RenderTest, HostileTextShowsAsTextAndCarriesNoEscape) {
  // The literal is split before "31m" because a hex escape takes all the hex digits that follow:
  // in one piece, \x9b would swallow the 3 and the 1. The two bytes \xc2\x9b are the UTF-8 form of
  // U+009B, the one-character equivalent of ESC [.
  const std::string hostile =
      "x\x1b[2J\x1b]52;c;aGk=\x07\r\n\xc2\x9b"
      "31m\x7f";
  tui::Model m = appScreen();
  // Escaped, the text is 43 cells long and stands twice in the header, which comes to 106 cells.
  // The model's usual 80 columns would cut the row and hide its end from the comparison.
  m.width = 160;
  m.project.name = hostile;
  m.app.appName = hostile;
  m.app.status = hostile;
  m.log.lines = {logLine("2026-12-07T07:00:01Z", "", hostile)};
  m.err = std::make_shared<Error>(hostile);
  tui::Frame frame = tui::view(m);

  // Colour and style sequences are the view's own and are taken out first, so that an escape
  // character still left in a line can only have come from the text.
  const std::regex ownAttributes("\x1b\\[[0-9;]*m");
  for (const std::string& line : frame) {
    std::string rest = std::regex_replace(line, ownAttributes, "");
    EXPECT_EQ(rest.find_first_of("\x1b\x07\r\n\x7f"), std::string::npos) << line;
    // Searched as a pair and apart from the single bytes above: \xc2 alone also begins harmless
    // characters such as the "·" in the key help.
    EXPECT_EQ(rest.find("\xc2\x9b"), std::string::npos) << line;
  }
  Rows rows = drawn(m);
  const std::string shown = "x\\x1b[2J\\x1b]52;c;aGk=\\x07\\r\\n\\u009b31m\\x7f";
  EXPECT_EQ(rows[0], "vornctl  acme  › " + shown + " › " + shown);
  EXPECT_EQ(rows[4], "Status   " + shown + "  runtime running, unhealthy");
  EXPECT_EQ(rows[10], "08:00:01 " + shown);
  EXPECT_EQ(rows[12], "Error: " + shown);
}

// The organisation picker after one Down, from the organisation in use.
tui::Model orgPicker(int width, int height) {
  tui::Model m = sizedModel(width, height);
  m.orgs = tui::OrgPicker{
      .open = true,
      .list = {client::MyOrg{.name = "Acme", .role = "owner", .current = true},
               client::MyOrg{.name = "Beta GmbH", .role = "member"}, client::MyOrg{.name = "Gamma", .role = "admin"}}};
  // The key goes through the real update step instead of setting a cursor by hand, so the
  // highlight on "Beta GmbH" also depends on how the picker handles keys.
  return tui::update(std::move(m), tui::testing::press("down")).model;
}

// The activity overlay over twenty commands run, the newest last.
tui::Model activityOverlay(int width, int height) {
  tui::Model m = sizedModel(width, height);
  for (int i = 1; i <= 20; ++i) {
    // All entries share one time, so only the number in the command tells them apart; "apps list
    // 20", added last, has to be drawn first.
    m.activity.push_back(tui::Activity{.at = client::Time::parse("2026-12-07T07:00:00Z")->toTimePoint(),
                                       .cmd = "apps list " + std::to_string(i),
                                       .done = true});
  }
  m.showActivity = true;
  return m;
}

// Low overlays give up their blank rows before the last row of their list,
// as the main screen does: the picker's highlighted row, the one enter
// switches to, and the newest command stay on screen.
TEST_F(RenderTest, OverlaysAtSmallHeightsKeepTheRowThatMatters) {
  // Blanks go one at a time as the height shrinks. The picker needs seven rows with all three; at
  // six the blank under the header goes, at five the one under the title too, while the one above
  // the key line stays.
  const Golden cases[] = {
      {"picker at 100x7",
       [] { return orgPicker(100, 7); },
       {"vornctl  › projects", "", "Switch org", "", "› Beta GmbH                member", "",
        "↑/↓ select · enter switch · esc close"}},
      {"picker at 100x6",
       [] { return orgPicker(100, 6); },
       {"vornctl  › projects", "Switch org", "", "› Beta GmbH                member", "",
        "↑/↓ select · enter switch · esc close"}},
      {"picker at 20x5",
       [] { return orgPicker(20, 5); },
       {"vornctl  › projects", "Switch org", "› Beta GmbH        …", "", "↑/↓ select · enter …"}},
      {"picker at 100x12: the whole list",
       [] { return orgPicker(100, 12); },
       {"vornctl  › projects", "", "Switch org", "", "  Acme                     owner     in use",
        "› Beta GmbH                member", "  Gamma                    admin", "",
        "↑/↓ select · enter switch · esc close"}},
      {"activity at 100x6",
       [] { return activityOverlay(100, 6); },
       {"vornctl  › projects", "Activity  what this session ran, newest first", "",
        "08:00:00  vornctl apps list 20  ok", "", "any key closes"}},
      {"activity at 20x5",
       [] { return activityOverlay(20, 5); },
       {"vornctl  › projects", "Activity  what this…", "08:00:00  vornctl a…", "", "any key closes"}},
  };
  for (const Golden& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawn(c.model()), c.rows);
  }
}

// Emoji joined by U+200D, with skin tones and as flags take the cells of
// their parts, as a terminal that draws them code point by code point shows
// them: the row ends in "…" at the screen's edge, and two equal lines are
// drawn alike.
TEST_F(RenderTest, ARowOfJoinedEmojiEndsAtTheScreensEdge) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  // The skin tone counts as a part with two cells of its own and the joiner as none, so man, tone
  // and rocket make six.
  const std::string astronaut = "\U0001F468\U0001F3FD\u200D\U0001F680";
  const std::string flag = "\U0001F1E9\U0001F1EA";
  std::string joined;
  // Four rounds of 14 cells and the 9 of the time make 65, well past the 44 columns, so the row is
  // sure to be cut.
  for (int i = 0; i < 4; ++i) joined += family + astronaut + flag;
  tui::Model m = appScreen();
  m.width = 44;
  m.log.lines = {logLine("2026-12-07T07:00:01Z", "", joined), logLine("2026-12-07T07:00:02Z", "", joined)};
  const Rows rows = drawn(m);
  // 9 cells of time, then 6, 6 and 2 a round: two rounds and a family fill
  // the 43 before "…".
  const std::string shown = family + astronaut + flag + family + astronaut + flag + family + "…";
  EXPECT_EQ(rows[10], "08:00:01 " + shown);
  EXPECT_EQ(rows[11], "08:00:02 " + shown);
  // The rows above prove what the screen shows; this measures the frame's lines before they reach
  // it, where a line too wide for the terminal would still have its full length.
  for (const std::string& line : tui::view(m)) EXPECT_LE(tui::cellWidth(line), m.width) << line;
}

}  // namespace
}  // namespace vorn::testing
