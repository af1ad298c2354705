/*
 * Takes the command palette from its filtered list to a running command. Enter on a row turns the
 * command into an editable line through prefill, which fills in the app and project the current
 * screen supplies; enter on that line splits it with splitArgs, stores it and hands it to the
 * terminal. Esc in the editor returns to the list with the filter kept. Small pieces such as
 * current, hint and splitArgs are also called directly. someCommands supplies the commands, and
 * the expected rows and cursors depend on its order.
 */
#include "tui/keys/palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "tui/keys/command_line.h"
#include "tui/keys/dispatch.h"
#include "tui/keys/editor.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::press;

// The order matters: the last row has index 8, and "deployments restart" is the second match for
// "deploy". The use texts are chosen to give prefill a flag, an alternative, a joined placeholder
// and an unknown one.
std::vector<Command> someCommands() {
  return {
      {.path = "deployments list", .use = "list", .shortText = "List deployments", .project = true},
      {.path = "deployments restart", .use = "restart <app>", .shortText = "Restart a deployment", .project = true},
      {.path = "deployments console-access",
       .use = "console-access <app> on|off --project <project>",
       .shortText = "Turn console access on or off",
       .project = true},
      {.path = "jobs run", .use = "run <name>", .shortText = "Run a job now and restart its timer", .project = true},
      {.path = "projects get", .use = "get <name>", .shortText = "Show a project"},
      {.path = "sandbox console", .use = "console <name>", .shortText = "Open a console", .project = true},
      {.path = "secrets set", .use = "set <key>", .shortText = "Set a secret", .project = true},
      {.path = "volumes cp",
       .use = "cp <app>:<path> <local> [flags]",
       .shortText = "Copy a file",
       .project = true,
       .required = {"name"}},
      {.path = "deployments env", .use = "env <app> KEY=VALUE... <other>", .shortText = "Change env", .project = true},
  };
}

std::vector<std::string> paths(const std::vector<Command>& commands) {
  std::vector<std::string> result;
  for (const Command& c : commands) result.push_back(c.path);
  return result;
}

Model withCommands() {
  Model m;
  m.opt.commands = someCommands();
  return m;
}

// "RESTART" finds "jobs run" through its short text alone, which mentions restarting a timer.
// "ÖFF" must not match the "off" in another short text.
TEST(Palette, FilterMatchesPathAndShortTextIgnoringCase) {
  struct Case {
    std::string filter;
    std::vector<std::string> paths;
  } cases[] = {
      {"RESTART", {"deployments restart", "jobs run"}},
      {"sandbox c", {"sandbox console"}},
      {"ÖFF", {}},
      {"zzz", {}},
  };
  Model m = withCommands();
  EXPECT_EQ(paletteCommands(m).size(), someCommands().size());
  for (const auto& c : cases) {
    m.pal.filter = c.filter;
    EXPECT_EQ(paths(paletteCommands(m)), c.paths) << c.filter;
  }
}

// Changing the filter moves the cursor to the first row, since the old index may no longer fit the
// shorter list. A backspace that changes nothing leaves the cursor at 3. Removing é takes off the
// whole character, not one byte.
TEST(Palette, ListKeys) {
  struct Case {
    std::string label;
    Palette start;
    std::vector<Key> keys;
    Palette end;
  } cases[] = {
      {"up on the first row stays", {.open = true}, {press("up")}, {.open = true}},
      {"down on the last row stays", {.open = true, .cursor = 8}, {press("down")}, {.open = true, .cursor = 8}},
      {"down moves", {.open = true}, {press("down"), press("down")}, {.open = true, .cursor = 2}},
      {"typing goes to the first row", {.open = true, .cursor = 3}, {press("l")}, {.open = true, .filter = "l"}},
      {"backspace on an empty filter changes nothing",
       {.open = true, .cursor = 3},
       {press("backspace")},
       {.open = true, .cursor = 3}},
      {"backspace drops a character", {.open = true, .filter = "lé", .cursor = 1}, {press("backspace")},
       {.open = true, .filter = "l"}},
      {"space appends a space", {.open = true}, {Key{.text = " ", .stroke = "space"}}, {.open = true, .filter = " "}},
      {"esc closes", {.open = true, .filter = "x", .cursor = 1}, {press("esc")}, {}},
      {"ctrl+c closes", {.open = true}, {press("ctrl+c")}, {}},
      {"q is typed, not quit", {.open = true}, {press("q")}, {.open = true, .filter = "q"}},
      {"enter on an empty list does nothing", {.open = true, .filter = "zzz"}, {press("enter"), press("tab")},
       {.open = true, .filter = "zzz"}},
  };
  // Fields are compared one by one, and an end of {} stands for a closed palette with filter and
  // cursor reset.
  for (const auto& c : cases) {
    Model m = withCommands();
    m.pal = c.start;
    for (const Key& k : c.keys) EXPECT_TRUE(key(m, k).empty()) << c.label;
    EXPECT_EQ(m.pal.open, c.end.open) << c.label;
    EXPECT_EQ(m.pal.editing, false) << c.label;
    EXPECT_EQ(m.pal.filter, c.end.filter) << c.label;
    EXPECT_EQ(m.pal.cursor, c.end.cursor) << c.label;
  }
}

TEST(Palette, EnterEditsThePrefilledLineAndEscComesBack) {
  Model m = withCommands();
  m.screen = Screen::app;
  m.project.name = "shop";
  m.app.appName = "web";
  m.pal = Palette{.open = true, .filter = "deploy"};
  // The filter leaves the deployments commands, so one step down from "deployments list" lands on
  // "deployments restart".
  key(m, press("down"));
  key(m, press("enter"));
  EXPECT_TRUE(m.pal.editing);
  EXPECT_EQ(m.pal.line, "deployments restart web --project shop ");
  EXPECT_EQ(m.pal.filter, "deploy");
  // The filter survives the change to the editor but the cursor does not: it was 1 and is 0 both
  // here and after esc.
  EXPECT_EQ(m.pal.cursor, 0);
  EXPECT_EQ(m.pal.hist, -1);
  key(m, press("esc"));
  EXPECT_TRUE(m.pal.open);
  EXPECT_FALSE(m.pal.editing);
  EXPECT_EQ(m.pal.filter, "deploy");
  EXPECT_EQ(m.pal.cursor, 0);
}

// prefill walks the words of the use text, fills the placeholders it knows and stops at a flag or
// a placeholder it cannot fill; the project flag is then added if the command takes one and a
// project is open. For "env <app> KEY=VALUE... <other>" that gives web, passes over KEY=VALUE...
// and stops at <other>.
TEST(Palette, PrefillFillsAppAndProject) {
  client::Deployment web{.appName = "web", .kind = "app"};
  client::Deployment box{.appName = "box", .kind = "sandbox"};
  auto command = [](const std::string& path) {
    for (const Command& c : someCommands()) {
      // Returned as a copy, because the list being searched is a temporary that ends with the
      // loop.
      if (c.path == path) return c;
    }
    // A mistyped path in a case fails loudly here and does not test an empty command.
    throw Error("no command " + path);
  };
  struct Case {
    std::string label;
    Screen screen;
    std::string project;
    client::Deployment app;
    std::string path;
    std::string line;
  } cases[] = {
      {"app and project", Screen::app, "shop", web, "deployments restart", "deployments restart web --project shop "},
      {"a flag ends the walk", Screen::app, "shop", web, "deployments console-access",
       "deployments console-access web --project shop "},
      {"an unfillable placeholder ends the walk", Screen::app, "shop", web, "secrets set",
       "secrets set --project shop "},
      {"nothing open", Screen::projects, "", web, "deployments restart", "deployments restart "},
      {"no app on the projects screen", Screen::projects, "shop", web, "deployments restart",
       "deployments restart --project shop "},
      {"<app>:<path> takes the app", Screen::app, "shop", web, "volumes cp", "volumes cp web --project shop "},
      {"other words are passed over", Screen::app, "shop", web, "deployments env",
       "deployments env web --project shop "},
      {"<name> of a sandbox command", Screen::app, "shop", box, "sandbox console",
       "sandbox console box --project shop "},
      {"<name> only for a sandbox", Screen::app, "shop", web, "sandbox console", "sandbox console --project shop "},
      {"<name> elsewhere ends the walk", Screen::app, "shop", web, "jobs run", "jobs run --project shop "},
      {"<name> of projects get", Screen::apps, "shop", web, "projects get", "projects get shop "},
  };
  for (const auto& c : cases) {
    Model m;
    m.screen = c.screen;
    m.project.name = c.project;
    m.app = c.app;
    // On the apps screen the current app comes from this list and not from m.app, so both are set.
    m.apps = {c.app};
    EXPECT_EQ(prefill(m, command(c.path)), c.line) << c.label;
  }
}

TEST(Palette, CurrentAppFollowsTheScreen) {
  Model m;
  m.apps = {{.appName = "api"}, {.appName = "web"}, {.appName = "worker"}};
  m.app = {.appName = "open"};
  // An app is set in the model, yet this screen has no current one.
  EXPECT_FALSE(current(m));
  m.screen = Screen::apps;
  m.filter = "w";
  m.cursor = 5;
  ASSERT_TRUE(current(m));
  // The filter "w" leaves web and worker, so cursor 5 is brought down to index 1.
  EXPECT_EQ(current(m)->appName, "worker") << "the cursor is clamped into the filtered list";
  m.filter = "zzz";
  EXPECT_FALSE(current(m));
  m.screen = Screen::app;
  // The app screen uses the opened app and ignores the filter, which still matches nothing.
  EXPECT_EQ(current(m)->appName, "open");
}

// The path must match whole words from the very start of the line, so "deployments listing" and a
// leading space give no hint. Required flags are added to the usage only for commands that have
// them.
TEST(Palette, HintOfTheEditedLine) {
  struct Case {
    std::string line;
    std::string hint;
  } cases[] = {
      {"deployments list", "usage: list\nList deployments"},
      {"deployments list --project x", "usage: list\nList deployments"},
      {"deployments listing", ""},
      {" deployments list", ""},
      {"volumes cp a:b", "usage: cp <app>:<path> <local> [flags]  ·  required: --name\nCopy a file"},
  };
  Model m = withCommands();
  for (const auto& c : cases) {
    m.pal.line = c.line;
    EXPECT_EQ(hint(m), c.hint) << c.line;
  }
}

// Quotes group words and disappear, and adjoining parts join into one argument, so x"y"'z' becomes
// xyz. A backslash escapes outside quotes and before a double quote inside double quotes, but
// stays literal in single quotes. An empty pair of quotes still yields an argument.
TEST(Palette, SplitArgsLikeAShell) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string line;
    Args args;
  } cases[] = {
      {"  deployments   list  ", {"deployments", "list"}},
      {"a\u3000b", {"a", "b"}},
      {R"(set 'a b' "c d")", {"set", "a b", "c d"}},
      {R"(a\ b)", {"a b"}},
      {R"('a\b')", {R"(a\b)"}},
      {R"("a\"b")", {R"(a"b)"}},
      {R"(x"y"'z')", {"xyz"}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"("it's")", {"it's"}},
      {"", {}},
      {" \t ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitArgs(c.line), c.args) << c.line;
  // A backslash with nothing after it counts as unfinished, just like an open quote, and gives the
  // same message.
  for (const std::string line : {R"(a\)", "'open", "\"open"}) {
    try {
      splitArgs(line);
      // Reached only when splitArgs does not throw.
      ADD_FAILURE() << line;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "unfinished quote") << line;
    }
  }
}

TEST(Palette, EnterRunsTheLine) {
  Model m = withCommands();
  std::vector<std::string> ranWith;
  std::vector<std::vector<std::string>> saved;
  m.opt.run = [&](const std::vector<std::string>& args) {
    ranWith = args;
    return ChildProcess{.program = "/bin/sh", .args = args};
  };
  m.opt.saveHistory = [&](const Context&, const std::vector<std::string>& entries) { saved.push_back(entries); };
  // An old notice and error are set so that their clearing on a run can be seen.
  m.notice = "old notice";
  m.err = std::make_shared<Error>("old error");
  m.pal = editLine(" deployments restart 'my app' ");

  Cmd cmd = key(m, press("enter"));

  // The history is saved on a task of its own, beside the hand-over.
  std::vector<const Cmd*> started = testing::leaves(cmd);
  ASSERT_EQ(started.size(), 2u);
  // Pressing enter only prepares the save; the callback runs with the task, so nothing is stored
  // on disk from within the key handler.
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(std::holds_alternative<HistorySavedMsg>(testing::runTask(*started[0])));
  const auto* handOver = started[1]->as<RunWithTerminal>();
  ASSERT_NE(handOver, nullptr);
  EXPECT_EQ(handOver->process.args, (std::vector<std::string>{"deployments", "restart", "my app"}));
  // The run callback gets the arguments after splitting, so 'my app' arrives as one argument
  // without its quotes.
  EXPECT_EQ(ranWith, handOver->process.args);
  EXPECT_FALSE(m.pal.open);
  EXPECT_EQ(m.pal.line, "");
  EXPECT_EQ(m.notice, "");
  EXPECT_EQ(m.err, nullptr);
  // The outer spaces are trimmed but the quotes stay, so the entry can be run again from the
  // history.
  EXPECT_EQ(m.history, std::vector<std::string>{"deployments restart 'my app'"});
  EXPECT_EQ(saved, std::vector<std::vector<std::string>>{m.history});
  ASSERT_EQ(m.activity.size(), 1u);
  EXPECT_EQ(m.activity[0].cmd, "deployments restart 'my app'") << "quoted as the question texts are";
  // The entry is added when the command starts and stays open, because the command has not
  // reported back yet.
  EXPECT_FALSE(m.activity[0].done);

  // Calling done by hand stands for the end of the child process; its error must travel unchanged
  // inside the message.
  Msg done = handOver->done(std::make_shared<Error>("exit status 2"));
  ASSERT_TRUE(std::holds_alternative<CommandDoneMsg>(done));
  EXPECT_EQ(std::get<CommandDoneMsg>(done).err->message(), "exit status 2");
}

// A line that cannot run must leave no trace in history, saves or activity, so splitting and the
// check for a runner have to succeed before anything is recorded. The editor stays open with the
// text untouched.
TEST(Palette, LinesThatCannotRunStayForMending) {
  struct Case {
    std::string line;
    bool withRunner;
    std::string err;
  } cases[] = {
      {"   ", true, "nothing to run"},
      {"deployments list", false, "nothing to run"},
      {R"(logs web\)", true, "unfinished quote"},
      {"logs 'web", true, "unfinished quote"},
  };
  for (const auto& c : cases) {
    Model m = withCommands();
    int saves = 0;
    m.opt.saveHistory = [&](const Context&, const std::vector<std::string>&) { ++saves; };
    // Without a runner even a well-formed line counts as nothing to run.
    if (c.withRunner) m.opt.run = [](const std::vector<std::string>& args) { return ChildProcess{.args = args}; };
    m.pal = editLine(c.line);
    EXPECT_TRUE(key(m, press("enter")).empty()) << c.line;
    ASSERT_NE(m.err, nullptr) << c.line;
    EXPECT_EQ(m.err->message(), c.err) << c.line;
    EXPECT_TRUE(m.pal.open && m.pal.editing) << c.line;
    EXPECT_EQ(m.pal.line, c.line);
    EXPECT_TRUE(m.history.empty()) << c.line;
    EXPECT_EQ(saves, 0) << c.line;
    EXPECT_TRUE(m.activity.empty()) << c.line;
  }
}

}  // namespace
}  // namespace vorn::tui
