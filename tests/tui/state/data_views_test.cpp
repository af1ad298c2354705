/*
 * Exercises the path from a tab to its rows, and from a row to the command built from it. showTab
 * makes a tab current and gives its load command; running that task calls a table function or
 * captures a vornctl run, and the message it returns goes back through update or apply into the
 * model's view state. The first tests put a real command line and a fake server under that path,
 * the later ones also call parseView, tableView and expand directly. Row keys join the halves:
 * parsing sets them and expand puts them into arguments.
 */
#include "tui/state/data_views.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/signed_in.h"
#include "tui/model_fixture.h"
#include "tui/state/loads.h"
#include "tui/state/navigation.h"
#include "tui/state/sub_states.h"
#include "tui/state/visible.h"

namespace vorn::tui {
namespace {

using testing::apply;
using testing::appScreen;
using testing::FakeAPI;
using testing::runTask;
using vorn::testing::CliRunner;
using vorn::testing::FakePlatform;

// The parts of a ViewRow that the tests compare; the defaulted equality lets one EXPECT_EQ check a
// whole table, its order included.
struct Row {
  std::string text;
  std::string key;
  std::string key2;
  bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const ViewState& vw) {
  std::vector<Row> rows;
  for (const ViewRow& r : vw.rows) rows.push_back({r.text, r.key, r.key2});
  return rows;
}

// The model with the named tab of its screen made current, and the command
// that the tab change gave.
Cmd showTab(Model& m, const std::string& name) {
  std::vector<std::string> names = tabNames(m);
  auto found = std::find(names.begin(), names.end(), name);
  EXPECT_NE(found, names.end()) << name;
  return setTab(m, static_cast<int>(found - names.begin()));
}

Model appsScreen() {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.screen = Screen::apps;
  m.app = client::Deployment{};
  return m;
}

// Loads the named view of the model through captures of the real vornctl
// against the fake platform, and takes the result in.
Model loadThroughVornctl(Model m, const std::string& view, const FakePlatform& fake) {
  CliRunner cli;
  vorn::testing::SignedInCommandTest::signIn(cli, fake);
  std::vector<std::vector<std::string>> captured;
  m.opt.capture = [&](const Context&, const std::vector<std::string>& args) {
    captured.push_back(args);
    vorn::testing::CliResult r = cli.run(args);
    // Error output is joined to the normal output, so that a failed command's message reaches the
    // view as text.
    Captured c{.out = r.out + r.err};
    // A failure travels beside the output and is not thrown; status 1 becomes the error "exit
    // status 1".
    if (r.status != 0) c.err = std::make_shared<Error>("exit status " + std::to_string(r.status));
    return c;
  };
  Cmd cmd = showTab(m, view);
  Step step = update(std::move(m), runTask(cmd));
  EXPECT_EQ(captured.size(), 1u);
  EXPECT_FALSE(step.model.loading);
  return std::move(step.model);
}

constexpr const char* kDeployments = R"([
  {"app_name": "shop", "status": "running", "image": "reg.test/acme/shop:abc"},
  {"app_name": "shop-db", "status": "stopped", "image": "docker.io/library/mariadb:11.4",
   "labels": {"vorn-managed-db": "mariadb", "vorn-db-for": "shop"}},
  {"app_name": "a-cache", "status": "running", "image": "docker.io/library/redis:8-alpine",
   "labels": {"vorn-managed-db": "redis"}},
  {"app_name": "shop-cleanup", "status": "running",
   "labels": {"vorn-job-for": "shop", "vorn-job-schedule": "0 3 * * *", "vorn-job-timezone": "Europe/Berlin"}}
])";

// A captured table gives each row one key, its first word, and leaves the second empty. The reply
// has shop-db ahead of a-cache, so the expected rows also pin the order that the command prints.
TEST(ViewsOfRealCommands, TablesAreKeyedByTheirFirstColumn) {
  struct Case {
    std::string view;
    std::string header;
    std::vector<Row> rows;
  } cases[] = {
      {"Databases",
       "DATABASE  ENGINE   FOR APP  STATUS   IMAGE",
       {{"a-cache   redis    -        running  redis:8-alpine", "a-cache", ""},
        {"shop-db   mariadb  shop     stopped  mariadb:11.4", "shop-db", ""}}},
      {"Jobs",
       "JOB           SCHEDULE   TIMEZONE       TIMEOUT  STATUS",
       {{"shop-cleanup  0 3 * * *  Europe/Berlin           running", "shop-cleanup", ""}}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    vorn::testing::SignedInCommandTest::serveProjects(fake);
    fake.on("GET", "/api/v1/projects/p1/deployments").reply(200, kDeployments);
    Model m = loadThroughVornctl(appsScreen(), c.view, fake);
    EXPECT_EQ(m.vw.name, c.view);
    // The streamed message is evaluated only when the check fails, which is when there is an error
    // to read, so a null pointer is not followed.
    EXPECT_EQ(m.vw.err, nullptr) << m.vw.err->message();
    EXPECT_EQ(m.vw.header, c.header) << c.view;
    EXPECT_EQ(rowsOf(m.vw), c.rows) << c.view;
  }
}

// Output is a table only when its first line is a header. The Network output does hold
// "DESTINATION  ADDRESSES", but "Project:  shop" comes before it, so all of it stays text.
TEST(ViewsOfRealCommands, LabelledOutputsAndEmptyListsArePlainText) {
  struct Case {
    std::string view;
    bool appScreen;
    std::string path;
    std::string reply;
    std::vector<std::string> text;
  } cases[] = {
      {"Network",
       false,
       "/api/v1/projects/p1/egress",
       R"({"project": "shop", "mode": "allow", "rules": [{"target": "api.example.com", "port": 443}]})",
       {"Project:  shop", "List:     allow: only the destinations below", "DESTINATION          ADDRESSES",
        "api.example.com:443"}},
      {"Staged",
       true,
       "/api/v1/projects/p1/deployments/web/staged",
       R"({"id": "d2", "image": "reg.example/acme/web:new", "live_image": "reg.example/acme/web:old",
           "next_url": "https://next-web.shop.example", "since": "2026-12-07T07:02:08Z"})",
       {"Waiting:     reg.example/acme/web:new", "Production:  reg.example/acme/web:old",
        "URL:         https://next-web.shop.example", "Since:       2026-12-07T07:02:08Z"}},
      {"Databases",
       false,
       "/api/v1/projects/p1/deployments",
       "[]",
       {"No managed databases. Declare one with [[databases]] in vorn.toml."}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    vorn::testing::SignedInCommandTest::serveProjects(fake);
    fake.on("GET", c.path).reply(200, c.reply);
    Model m = loadThroughVornctl(c.appScreen ? appScreen(std::make_shared<FakeAPI>()) : appsScreen(), c.view, fake);
    EXPECT_EQ(m.vw.err, nullptr) << m.vw.err->message();
    EXPECT_EQ(m.vw.header, "") << c.view;
    EXPECT_EQ(m.vw.text, c.text) << c.view;
  }
}

// The view carries both the exit status and what the command printed, because the status alone
// would not say what went wrong.
TEST(ViewsOfRealCommands, AFailedCommandShowsItsOutputAsText) {
  FakePlatform fake;
  vorn::testing::SignedInCommandTest::serveProjects(fake);
  fake.on("GET", "/api/v1/projects/p1/deployments").reply(500, R"({"error": "boom"})");
  Model m = loadThroughVornctl(appsScreen(), "Jobs", fake);
  ASSERT_NE(m.vw.err, nullptr);
  EXPECT_EQ(m.vw.err->message(), "exit status 1");
  EXPECT_EQ(m.vw.header, "");
  EXPECT_EQ(m.vw.text, std::vector<std::string>{"Error: list deployments: boom"});
}

// Blank and separator lines go first, then the first line left decides: a header makes the others
// rows, anything else makes all of it text. A row's key is its first word after a leading "*", cut
// at "=", so "* main  ok" gives "main", "PORT=8080 x" gives "PORT" and a lone "*" gives an empty
// key.
TEST(ParseView, FindsTheHeaderAndKeysTheRows) {
  struct Case {
    const char* name;
    std::string out;
    std::string header;
    std::vector<Row> rows;
    std::vector<std::string> text;
  } cases[] = {
      {"a header and its rows", "NAME  ENGINE  STATUS\nshop-db  mariadb  running\ncache  redis  stopped\n\n\n",
       "NAME  ENGINE  STATUS",
       {{"shop-db  mariadb  running", "shop-db", ""}, {"cache  redis  stopped", "cache", ""}},
       {}},
      {"blank and separator lines dropped first", "\n   \nID(S)  STATE   \n  ----  ---\n* main  ok\nPORT=8080 x\n*\n",
       "ID(S)  STATE",
       {{"* main  ok", "main", ""}, {"PORT=8080 x", "PORT", ""}, {"*", "", ""}},
       {}},
      {"rows keep their trailing blanks", "TYPE  NAME\nfile  a \n", "TYPE  NAME", {{"file  a ", "file", ""}}, {}},
      {"a mixed-case first word", "Project:  shop\n\nNAME  X\n", "", {}, {"Project:  shop", "NAME  X"}},
      {"a single upper-case word", "NAME\nrow\n", "", {}, {"NAME", "row"}},
      {"no output", "", "", {}, {}},
  };
  for (const Case& c : cases) {
    ViewState vw = parseView("Jobs", c.out, nullptr);
    EXPECT_EQ(vw.name, "Jobs");
    EXPECT_EQ(vw.header, c.header) << c.name;
    EXPECT_EQ(rowsOf(vw), c.rows) << c.name;
    EXPECT_EQ(vw.text, c.text) << c.name;
  }
  // With an error the output yields no header, although its first line would pass as one. Text
  // lines lose their trailing blanks here, while rows keep theirs, since a file name may end in
  // one.
  auto failed = std::make_shared<Error>("exit status 1");
  ViewState vw = parseView("Jobs", "NAME  STATUS\nweb  ok  \n", failed);
  EXPECT_EQ(vw.header, "");
  EXPECT_EQ(vw.text, (std::vector<std::string>{"NAME  STATUS", "web  ok"}));
  EXPECT_EQ(vw.err, failed);
}

// A header needs two words, the first made of capitals and parentheses. A digit, an underscore, a
// hyphen or a lower-case letter in that word rules the line out; capitals outside ASCII count.
TEST(ParseView, HeadersAreCapitalsAndParenthesesFirst) {
  struct Case {
    const char* line;
    bool header;
  } cases[] = {
      {"NAME STATUS", true},   {"ÉTAT  NOM", true},   {"ID(S)  X", true},    {"  NAME\tX", true},
      {"NAME", false},         {"NAME2  X", false},   {"MY_NAME  X", false}, {"MY-NAME  X", false},
      {"Name  STATUS", false}, {"(none)  x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isHeader(c.line), c.header) << c.line;
  // Both leading stars are skipped. With nothing before the "=", or nothing but blanks, the key is
  // empty.
  EXPECT_EQ(textKey("* * web ok"), "web");
  EXPECT_EQ(textKey("=x y"), "");
  EXPECT_EQ(textKey("   "), "");
}

TEST(TableView, AlignsCellsByCharactersAndSaysWhenEmpty) {
  ViewState vw = tableView("Members", {"EMAIL", "ROLE", "X"},
                           {{"zoë@example.com", "owner", "1"}, {"a@b", "a-much-longer-role", "2", "extra"}});
  EXPECT_EQ(vw.header, "EMAIL            ROLE                X");
  EXPECT_EQ(rowsOf(vw), (std::vector<Row>{{"zoë@example.com  owner               1", "zoë@example.com", "owner"},
                                          {"a@b              a-much-longer-role  2", "a@b", "a-much-longer-role"}}));
  ViewState one = tableView("Env", {"KEY", "VALUE"}, {{"PORT", ""}});
  EXPECT_EQ(rowsOf(one), (std::vector<Row>{{"PORT", "PORT", ""}}));
  ViewState empty = tableView("Members", {"EMAIL"}, {});
  EXPECT_EQ(empty.header, "");
  EXPECT_EQ(empty.text, std::vector<std::string>{"Nothing here."});
}

// The app screen of "web" in "shop" on its Files tab, with the rows loaded.
Model filesTab(std::vector<ViewRow> rows, FilesState files = {}) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  showTab(m, "Files");
  m.files = std::move(files);
  m.vw = ViewState{.name = "Files", .header = "TYPE  NAME", .rows = std::move(rows)};
  return m;
}

// {dir} is the app and its open folder; {dest} adds a closing slash to a folder that lacks one, so
// "logs" gives "web:logs" and "web:logs/"; {file} joins the row's name to the folder. A folder of
// another app counts as none. Filled text is not filled again: a file named "{app}" stays "{app}"
// and does not turn into "web".
TEST(Expand, FillsThePlaceholders) {
  const std::vector<std::string> all{"{project}", "{app}", "{dir}", "{dest}", "{file}", "{row}", "{row2}", "x{row}y"};
  struct Case {
    const char* name;
    FilesState files;
    ViewRow row;
    std::vector<std::string> want;
  } cases[] = {
      {"a folder of the open app", {"web", "/data/"}, {"", "a b.txt", "file"},
       {"shop", "web", "web:/data/", "web:/data/", "web:/data/a b.txt", "a b.txt", "file", "xa b.txty"}},
      {"before any folder is chosen", {}, {"", "a.txt", "file"},
       {"shop", "web", "web:", "web:", "web:a.txt", "a.txt", "file", "xa.txty"}},
      {"the folder of another app", {"api", "/srv"}, {"", "a.txt", "file"},
       {"shop", "web", "web:", "web:", "web:a.txt", "a.txt", "file", "xa.txty"}},
      {"the root folder", {"web", "/"}, {"", "etc", "dir"},
       {"shop", "web", "web:/", "web:/", "web:/etc", "etc", "dir", "xetcy"}},
      {"a key that looks like a placeholder", {"web", "logs"}, {"", "{app}", "{row}"},
       {"shop", "web", "web:logs", "web:logs/", "web:logs/{app}", "{app}", "{row}", "x{app}y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expand(filesTab({c.row}, c.files), all), c.want) << c.name;
}

// A row counts as missing when there is none, when the filter hides it or when the key asked for
// is empty. A key that would open an argument with "-" is refused, and so is the file name "..",
// which would lead out of the folder.
TEST(Expand, RefusesWhatCannotStandForTheRow) {
  struct Case {
    const char* name;
    std::vector<ViewRow> rows;
    std::string filter;
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {"no row", {}, "", {"rm", "{row}"}, "select a row first"},
      {"a filter hides every row", {{"file a", "a", "file"}}, "zzz", {"{file}"}, "select a row first"},
      {"no second key", {{"x", "a", ""}}, "", {"{row}", "{row2}"}, "select a row first"},
      {"a key that would be a flag", {{"-rf", "-rf", "file"}}, "", {"rm", "{row}"},
       "\"-rf\" begins with \"-\" and would be read as a flag: run the command from the palette instead"},
      {"a second key that would be a flag", {{"x", "a", "--all"}}, "", {"{row}", "{row2}"},
       "\"--all\" begins with \"-\" and would be read as a flag: run the command from the palette instead"},
      {"a file name that leaves the folder", {{"x", "..", "dir"}}, "", {"{file}"},
       "file name \"..\" cannot be acted on from the view: use vornctl volumes with the full path"},
  };
  for (const Case& c : cases) {
    Model m = filesTab(c.rows);
    m.filter = c.filter;
    try {
      expand(m, c.args);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.error) << c.name;
    }
  }
  // The same "-rf" is accepted where other text comes before it, as in "web:-rf" and "--name=-rf".
  // The dash check is about row keys: a project named "-odd" passes as it is.
  Model m = filesTab({{"x", "-rf", "file"}});
  m.project.name = "-odd";
  EXPECT_EQ(expand(m, {"{file}", "--name={row}", "--project", "{project}"}),
            (std::vector<std::string>{"web:-rf", "--name=-rf", "--project", "-odd"}));
}

// The cursor counts visible rows, not all rows. The filter "ap" leaves apple and apricot, so
// cursor 3 is clamped to 1 and gives apricot, although banana is at 1 in the full list.
TEST(SelectedRow, IsTheVisibleRowAtTheCursorClamped) {
  Model m = filesTab({{"file apple", "apple", "file"}, {"file banana", "banana", "file"},
                      {"file apricot", "apricot", "file"}, {"file cherry", "cherry", "file"}});
  m.filter = "ap";
  m.vw.cursor = 3;
  EXPECT_EQ(rowKey(m), "apricot");
  m.vw.cursor = -2;
  EXPECT_EQ(rowKey(m), "apple");
  m.tab = 0;  // a built-in tab has no selected row
  EXPECT_EQ(rowKey(m), "");
}

// A table function registered under the tab's name wins over a capture, so Env does not show up
// among the captured commands. It is handed the open project and app, while the Files command gets
// the open folder as "web:/data".
TEST(LoadView, PrefersTheTableFunctionAndPassesWhatIsOpen) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  std::vector<std::string> calls;
  m.opt.capture = [&calls](const Context&, const std::vector<std::string>& args) {
    calls.push_back("capture " + text::join(args, " "));
    return Captured{.out = "KEY  VALUE\nPORT  8080\n"};
  };
  m.opt.tables["Env"] = [&calls](const Context&, const client::Project& p, const std::string& app) {
    calls.push_back("table " + p.id + " " + p.name + " " + app);
    return Table{.header = {"KEY", "VALUE"}, .rows = {{"PORT", "8080"}}};
  };
  // A table function reports failure by throwing; the error then lands in the view with neither
  // rows nor text.
  m.opt.tables["Alerts"] = [](const Context&, const client::Project&, const std::string&) -> Table {
    throw Error("list alerts: forbidden");
  };
  m.files = {"web", "/data"};

  m = apply(std::move(m), {runTask(showTab(m, "Env"))});
  EXPECT_EQ(rowsOf(m.vw), (std::vector<Row>{{"PORT  8080", "PORT", "8080"}}));
  m = apply(std::move(m), {runTask(showTab(m, "Files"))});
  EXPECT_EQ(m.vw.header, "KEY  VALUE");
  m = apply(std::move(m), {runTask(showTab(m, "Alerts"))});
  ASSERT_NE(m.vw.err, nullptr);
  EXPECT_EQ(m.vw.err->message(), "list alerts: forbidden");
  EXPECT_TRUE(m.vw.rows.empty() && m.vw.text.empty());
  EXPECT_EQ(calls, (std::vector<std::string>{"table p1 shop web", "capture volumes ls web:/data --project shop"}));

  m.opt.capture = nullptr;
  EXPECT_TRUE(showTab(m, "Staged").empty());
}

TEST(LoadView, AResultForATabLeftBehindIsDropped) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.opt.capture = [](const Context&, const std::vector<std::string>&) { return Captured{.out = "NAME  X\nrow  1\n"}; };
  Cmd staged = showTab(m, "Staged");
  Cmd files = showTab(m, "Files");
  // Taking this result in would show Staged rows under the Files tab and end a wait that is not
  // over, so it changes neither the view nor the loading state.
  m = apply(std::move(m), {runTask(staged)});
  EXPECT_TRUE(m.loading) << "the Files tab still waits for its own";
  EXPECT_EQ(m.vw.name, "");
  m = apply(std::move(m), {runTask(files)});
  EXPECT_FALSE(m.loading);
  EXPECT_EQ(m.vw.name, "Files");
}

TEST(LoadView, AReloadKeepsTheRowAndANewViewStartsAtTheTop) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  std::string out = "NAME  X\na  1\nb  2\nc  3\n";
  m.opt.capture = [&out](const Context&, const std::vector<std::string>&) { return Captured{.out = out}; };
  m = apply(std::move(m), {runTask(showTab(m, "Staged"))});
  m.vw.cursor = 2;
  // One row fewer than the cursor needs: the reload keeps the cursor as far as it can, here moving
  // it from 2 to the last row, 1.
  out = "NAME  X\na  1\nb  2\n";
  m = apply(std::move(m), {runTask(loadView(m))});
  EXPECT_EQ(m.vw.cursor, 1);
  m = apply(std::move(m), {runTask(showTab(m, "Files"))});
  EXPECT_EQ(m.vw.cursor, 0);
}

}  // namespace
}  // namespace vorn::tui
