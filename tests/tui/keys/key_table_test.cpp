/*
 * Holds the key tables and the dispatcher to each other in both directions. A listed key sent
 * through update must have the same effect as running its binding directly, and must do something
 * in at least one prepared place; an unlisted key must change nothing or reach the mode's
 * fallback. Places are factories that build a fresh Model per call, since a key press alters it.
 * Effects are compared as text through state() and as kinds of command through commands(). The
 * same scheme is applied first to screens and then to the modes laid over them.
 */
#include "tui/keys/key_table.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "base/text.h"
#include "tui/keys/editor.h"
#include "tui/model_fixture.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::leaves;
using testing::press;
using testing::startModel;

// A tab of a screen, set up so that every key of the screen has something
// to act on: a middle row, a scrolled log of two replicas, and every service
// a key can reach. On a data tab the view's own actions come first.
struct Place {
  const char* name;
  Screen screen;
  // A factory and not a stored Model, because the tests need the untouched state, the state after
  // update and the state after the direct call side by side.
  std::function<Model()> make;
  bool dataTab = false;
};

Model withServices(Model m) {
  m.loading = false;
  // A notice that is already there makes a key that clears or replaces it show up in state().
  m.notice = "before";
  // The callbacks do nothing; they are set so that keys depending on a service have one to reach.
  m.opt.copy = [](const std::string&) {};
  m.opt.open = [](const std::string&) {};
  m.opt.switchOrg = [](const client::MyOrg&) {};
  m.opt.console = [](const std::string&, const std::string&, const std::string&) { return ChildProcess{}; };
  return m;
}

// Three rows with the cursor on index 1 leave room to move both up and down; on the first or last
// row one of these keys would seem to do nothing.
Model listScreen(Screen screen, int tab) {
  Model m = withServices(startModel(std::make_shared<FakeAPI>()));
  m.screen = screen;
  m.tab = tab;
  m.projects = {client::Project{.id = "p1", .name = "shop"}, client::Project{.id = "p2", .name = "blog"},
                client::Project{.id = "p3", .name = "docs"}};
  m.project = m.projects[0];
  m.apps = {client::Deployment{.appName = "api"}, client::Deployment{.appName = "web"},
            client::Deployment{.appName = "cron"}};
  // The tab of all apps draws on m.all, so the same three apps are put there too, under the first
  // project.
  for (const client::Deployment& app : m.apps) m.all.push_back(AllRow{m.project, app});
  m.cursor = 1;
  return m;
}

// Scroll 5 leaves room in the upward direction, and the two alloc values give the replica key
// something to switch between.
Model appTab(int tab) {
  Model m = withServices(appScreen(std::make_shared<FakeAPI>()));
  m.tab = tab;
  m.app.hostname = "web.shop.example";
  m.log.lines = {client::LogLine{.alloc = "alloc-a", .text = "one"},
                 client::LogLine{.alloc = "alloc-b", .text = "two"}};
  m.scroll = 5;
  return m;
}

const Place kPlaces[] = {
    {"projects", Screen::projects, [] { return listScreen(Screen::projects, 0); }},
    {"all apps", Screen::projects, [] { return listScreen(Screen::projects, 1); }},
    {"apps", Screen::apps, [] { return listScreen(Screen::apps, 0); }},
    {"sandboxes", Screen::apps, [] { return listScreen(Screen::apps, 1); }, true},
    {"logs", Screen::app, [] { return appTab(0); }},
    {"events", Screen::app, [] { return appTab(1); }},
};

// What a key can change, as one text.
std::string state(const Model& m) {
  // The tests see a change only if its field is in this text. A key whose sole effect is on
  // another field would look idle, so a field that a new key changes has to be added here. The log
  // follower counts just as present or absent, and the activity list by its length.
  return fmt::format(
      "screen {} tab {} cursor {} scroll {} rowCursor {} filter {}{} palette {}{} {} question {} {} help {} "
      "activity {} search {} {} {} replica {} follow {} orgs {} {} notice {} err {} loading {} auto {} range {} "
      "project {} app {} ran {} list {} {} caret {} {} {} history {} {}",
      static_cast<int>(m.screen), m.tab, m.cursor, m.scroll, m.vw.cursor, m.filter, m.filtering, m.pal.open,
      m.pal.editing, m.pal.line, static_cast<int>(m.confirm), text::join(m.pending, " "), m.showHelp, m.showActivity,
      m.log.searching, m.log.searchInput, m.log.search, m.log.replica, m.log.follow != nullptr, m.orgs.open,
      m.orgs.cursor, m.notice, m.err ? m.err->what() : "", m.loading, m.autoRefresh, m.metricRange, m.project.id,
      m.app.appName, m.activity.size(), m.pal.filter, m.pal.cursor, m.pal.pos, m.pal.selFrom, m.pal.selTo, m.pal.hist,
      m.pal.draft);
}

std::string commands(const Cmd& cmd) {
  std::string kinds;
  // Kinds and order are recorded, not contents, so two tasks that do different work read the same.
  for (const Cmd* leaf : leaves(cmd)) {
    kinds += leaf->as<Task>()              ? "task "
             : leaf->as<Quit>()            ? "quit "
             : leaf->as<RunWithTerminal>() ? "terminal "
                                           : "other ";
  }
  return kinds;
}

std::vector<const KeyBinding*> bindingsOf(Screen screen) {
  // The returned pointers refer to bindings inside this table, so the table has to outlive the
  // call.
  const KeyTable& table = keyTable(screen);
  std::vector<const KeyBinding*> all;
  for (const std::vector<KeyBinding>* part : {&table.everyMode, &table.tabRow, &table.own, &table.everyday}) {
    for (const KeyBinding& binding : *part) all.push_back(&binding);
  }
  return all;
}

// Every key the terminal can name: the printable characters, the named
// keys and the control chords.
std::vector<std::string> everyKey() {
  // The space bar is listed by name because the loop over printable characters starts at '!', the
  // one after the space.
  std::vector<std::string> keys{"space", "enter", "esc",  "tab",   "shift+tab", "backspace", "delete", "insert",
                                "up",    "down",  "left", "right", "home",      "end",       "pgup",   "pgdown"};
  for (char c = '!'; c <= '~'; ++c) keys.emplace_back(1, c);
  for (char c = 'a'; c <= 'z'; ++c) keys.push_back(std::string("ctrl+") + c);
  for (int i = 1; i <= 12; ++i) keys.push_back("f" + std::to_string(i));
  return keys;
}

TEST(KeyTable, EveryListedKeyReachesItsBindingAndDoesSomething) {
  for (Screen screen : {Screen::projects, Screen::apps, Screen::app}) {
    // The set spans the table's parts, so a key listed in two of them for one screen is reported
    // as well.
    std::set<std::string_view> listed;
    for (const KeyBinding* binding : bindingsOf(screen)) {
      for (std::string_view name : binding->keys) {
        SCOPED_TRACE(std::string(name));
        EXPECT_TRUE(listed.insert(name).second) << "listed twice on screen " << static_cast<int>(screen);
        bool acted = false;
        for (const Place& place : kPlaces) {
          if (place.screen != screen) continue;
          SCOPED_TRACE(place.name);
          const Model before = place.make();
          Step pressed = update(place.make(), press(std::string(name)));
          // Collected over the places of the screen: a key may be idle on one tab as long as it
          // acts on another.
          acted = acted || state(pressed.model) != state(before) || !pressed.cmd.empty();
          // On a data tab the view may take the key first, and a binding that does not work on
          // this model is not the one update would choose, so neither allows a direct comparison.
          // Both still count towards acted.
          if (place.dataTab || !binding->worksOn(before)) continue;
          Model direct = place.make();
          // Running the binding directly goes round the dispatcher, so a difference from pressed
          // means that update sent the key elsewhere or did something more.
          Cmd ran = binding->run(direct, press(std::string(name)));
          EXPECT_EQ(state(pressed.model), state(direct)) << "the key did not reach its binding";
          EXPECT_EQ(commands(pressed.cmd), commands(ran));
        }
        EXPECT_TRUE(acted) << "a listed key that does nothing";
      }
    }
  }
}

// The reverse check: a key missing from the table must leave state and command untouched, so that
// a binding handled outside the table is found. Data tabs are left out because the view's own
// actions answer keys there.
TEST(KeyTable, AKeyThatDoesSomethingIsListed) {
  for (const Place& place : kPlaces) {
    if (place.dataTab) continue;
    SCOPED_TRACE(place.name);
    const std::string before = state(place.make());
    for (const std::string& name : everyKey()) {
      if (keyTable(place.screen).listing(name) != nullptr) continue;
      SCOPED_TRACE(name);
      Step pressed = update(place.make(), press(name));
      EXPECT_EQ(state(pressed.model), before);
      EXPECT_TRUE(pressed.cmd.empty());
    }
  }
}

// A mode set over a screen, so that every key of the mode has something to
// act on: a middle row, a typed text, a placeholder after the caret.
struct ModePlace {
  const char* name;
  std::function<Model()> make;
};

// A hist of 0 or more puts the editor in the middle of browsing and replaces the given line. With
// hist 1 the line is "apps list", up can reach "projects list" and down can return to the draft.
Model editing(const char* line, int hist) {
  Model m = listScreen(Screen::apps, 0);
  m.history = {"projects list", "apps list"};
  m.pal = editLine(line);
  if (hist >= 0) {
    m.pal.hist = hist;
    m.pal.draft = "sandbox create NAME";
    m.pal.line = m.history[static_cast<size_t>(hist)];
  }
  return m;
}

const ModePlace kModePlaces[] = {
    {"question",
     [] {
       Model m = appTab(0);
       m.confirm = Question::restart;
       return m;
     }},
    {"help",
     [] {
       Model m = listScreen(Screen::projects, 0);
       m.showHelp = true;
       return m;
     }},
    {"activity",
     [] {
       Model m = appTab(0);
       m.showActivity = true;
       return m;
     }},
    {"log search",
     [] {
       Model m = appTab(0);
       m.log.searching = true;
       m.log.searchInput = "err";
       return m;
     }},
    {"organisation picker",
     [] {
       Model m = listScreen(Screen::projects, 0);
       // The middle one of three, so up and down both have somewhere to go.
       m.orgs = OrgPicker{.open = true, .list = {{.name = "a"}, {.name = "b"}, {.name = "c"}}, .cursor = 1};
       return m;
     }},
    {"palette",
     [] {
       Model m = listScreen(Screen::apps, 0);
       for (const char* path : {"deploy", "domains list", "deployments get"})
         m.opt.commands.push_back(Command{.path = path, .use = path});
       // The filter "d" matches the three commands above, so cursor 1 is the middle row.
       m.pal = Palette{.open = true, .filter = "d", .cursor = 1};
       return m;
     }},
    {"line editor", [] { return editing("sandbox create NAME --size SIZE", -1); }},
    {"line editor in the history", [] { return editing("", 1); }},
    {"filter",
     [] {
       Model m = listScreen(Screen::projects, 0);
       m.filtering = true;
       m.filter = "s";
       return m;
     }},
};

const ModeTable* tableOf(const Model& m) { return modeTable(m, activeMode(m)); }

TEST(ModeTable, EveryListedKeyReachesItsBindingAndDoesSomething) {
  std::map<const ModeTable*, std::vector<const ModePlace*>> placesOf;
  // Places that share a table are grouped, so a key of the line editor passes if it acts in one of
  // its two places.
  for (const ModePlace& place : kModePlaces) placesOf[tableOf(place.make())].push_back(&place);
  for (const auto& [table, places] : placesOf) {
    ASSERT_NE(table, nullptr) << places.front()->name;
    std::set<std::string_view> listed;
    for (const KeyBinding& binding : table->keys) {
      for (std::string_view name : binding.keys) {
        // The leading colons are needed because plain testing names the fixture namespace here,
        // not GoogleTest's.
        SCOPED_TRACE(::testing::Message() << places.front()->name << ": " << name);
        EXPECT_TRUE(listed.insert(name).second) << "listed twice";
        bool acted = false;
        for (const ModePlace* place : places) {
          const Model before = place->make();
          Step pressed = update(place->make(), press(std::string(name)));
          acted = acted || state(pressed.model) != state(before) || !pressed.cmd.empty();
          Model direct = place->make();
          // There is no worksOn check as for the screens, so update and the binding must agree in
          // each place of the mode.
          Cmd ran = binding.run(direct, press(std::string(name)));
          EXPECT_EQ(state(pressed.model), state(direct)) << "the key did not reach its binding";
          EXPECT_EQ(commands(pressed.cmd), commands(ran));
        }
        EXPECT_TRUE(acted) << "a listed key that does nothing";
      }
    }
  }
}

// A key that no row lists types into the mode's field, or does what every
// other key does in a mode without one; in the picker it does nothing.
TEST(ModeTable, AKeyThatIsNotListedTypesOrDoesTheModesOtherThing) {
  for (const ModePlace& place : kModePlaces) {
    SCOPED_TRACE(place.name);
    const Model before = place.make();
    const ModeTable* table = tableOf(before);
    ASSERT_NE(table, nullptr);
    for (const std::string& name : everyKey()) {
      // Keys in the screen's everyMode part also work while a mode is open, so they are not left
      // to the mode's fallback.
      if (table->listing(name) != nullptr || findKey(keyTable(before.screen).everyMode, before, name) != nullptr) {
        continue;
      }
      SCOPED_TRACE(name);
      Step pressed = update(place.make(), press(name));
      // A mode with a field has typed, which takes precedence over other; with neither set, the
      // key must do nothing.
      Cmd (*fallback)(Model&, const Key&) = table->typed != nullptr ? table->typed : table->other;
      if (fallback == nullptr) {
        EXPECT_EQ(state(pressed.model), state(before));
        EXPECT_TRUE(pressed.cmd.empty());
        continue;
      }
      Model direct = place.make();
      Cmd ran = fallback(direct, press(name));
      EXPECT_EQ(state(pressed.model), state(direct));
      EXPECT_EQ(commands(pressed.cmd), commands(ran));
    }
  }
}

// The hint line under the picker and the palette is made from the rows.
TEST(ModeTable, HintLinesComeFromTheRows) {
  const std::pair<const char*, const char*> cases[] = {
      {"organisation picker", "↑/↓ select · enter switch · esc close"},
      {"palette", "type to search · ↑/↓ select · enter edit · esc close"},
      {"line editor", "←/→ move · tab next part · ↑/↓ history · ctrl+u clear · enter run · esc back"},
  };
  for (auto [name, hint] : cases) {
    SCOPED_TRACE(name);
    const ModePlace* place = nullptr;
    for (const ModePlace& p : kModePlaces) {
      // Compared as string_view to match the text and not the pointers. The names in the cases
      // must equal those in kModePlaces, or the assertion below fails.
      if (std::string_view(p.name) == name) place = &p;
    }
    ASSERT_NE(place, nullptr);
    const Model m = place->make();
    EXPECT_EQ(tableOf(m)->hintLine(m), hint);
  }
}

}  // namespace
}  // namespace vorn::tui
