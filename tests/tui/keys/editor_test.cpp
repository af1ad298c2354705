/*
 * Checks the palette's line editor by building a Model, sending it Key values through key() and
 * comparing the Palette that results. editLine opens the editor and places the caret or selection,
 * and expectState compares line, caret and selection together. Positions count code points, not
 * bytes, which the non-ASCII rows pin down. History is tested from two sides: browsing must leave
 * the stored entries alone, while remember adds run lines and hands back a save for the caller to
 * run. The last test covers how renderLine draws such a state.
 */
#include "tui/keys/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/display.h"
#include "tui/draw/style.h"
#include "tui/keys/dispatch.h"
#include "tui/state/history_saves.h"
#include "tui/views/palette_view.h"

namespace vorn::tui {
namespace {

// The space bar has the text " " but the stroke "space", so it needs its own mapping; other
// characters use the same string for both.
Key typed(const std::string& text) { return Key{.text = text, .stroke = text == " " ? "space" : text}; }
// Text stays empty, which is what makes a key such as f5 insert nothing.
Key named(const std::string& stroke) { return Key{.stroke = stroke}; }

// The caret starts where editLine puts it, so a line with a placeholder begins with that word
// selected, and the first key of a case acts on the selection.
Model editing(const std::string& line, std::vector<std::string> history = {}) {
  Model m;
  m.history = std::move(history);
  m.pal = editLine(line);
  return m;
}

struct Expect {
  std::string line;
  int pos;
  // Equal ends mean no selection, so a case that leaves both at 0 also asserts that nothing is
  // selected.
  int selFrom = 0;
  int selTo = 0;
};

void expectState(const Palette& p, const Expect& e, const std::string& label) {
  EXPECT_EQ(p.line, e.line) << label;
  EXPECT_EQ(p.pos, e.pos) << label;
  EXPECT_EQ(p.selFrom, e.selFrom) << label;
  EXPECT_EQ(p.selTo, e.selTo) << label;
}

// With a placeholder the caret sits at the end of the selection: "sandbox create " has 15
// characters and NAME ends at 19, hence 19, 15, 19. "café ünï" gives 8, its count of code points,
// though it takes more bytes.
TEST(Editor, EntrySelectsTheFirstPlaceholderElseCaretAtEnd) {
  struct Case {
    std::string line;
    Expect state;
  } cases[] = {
      {"sandbox create NAME --project shop ", {"sandbox create NAME --project shop ", 19, 15, 19}},
      {"deployments list ", {"deployments list ", 17}},
      {"secrets set KEY=VALUE --project SHOP ", {"secrets set KEY=VALUE --project SHOP ", 21, 12, 21}},
      {"café ünï", {"café ünï", 8}},
      {"", {"", 0}},
  };
  for (const auto& c : cases) {
    Palette p = editLine(c.line);
    EXPECT_TRUE(p.open && p.editing) << c.line;
    EXPECT_EQ(p.hist, -1) << c.line;
    expectState(p, c.state, c.line);
  }
}

// The words the tab key visits, from the start until it wraps.
std::vector<std::string> placeholderCycle(const std::string& line) {
  Palette p{.line = line};
  std::vector<std::string> seen;
  int from = 0;
  while (selectPlaceholder(p, from)) {
    // Past the last placeholder the search wraps to an earlier one, so a start below from marks a
    // full cycle. Without this break the loop would not end.
    if (!seen.empty() && p.selFrom < from) break;
    // The offsets serve as byte positions here, so the lines passed in must be ASCII.
    seen.push_back(line.substr(static_cast<size_t>(p.selFrom), static_cast<size_t>(p.selTo - p.selFrom)));
    from = p.selTo;
  }
  return seen;
}

// ID and MB are too short, X1YZ and ABC1 contain digits, and KEY=value yields just KEY because its
// right side is lower case. A hyphen splits words, so A-BCD-EFG gives BCD and EFG, while an
// underscore or equals sign between capitals joins them.
TEST(Editor, PlaceholdersAreWholeUpperCaseWords) {
  EXPECT_EQ(placeholderCycle("x KEY=VALUE ID MB Name KEY=value HOST LOCAL_FILE A-BCD-EFG X1YZ ABC1"),
            (std::vector<std::string>{"KEY=VALUE", "KEY", "HOST", "LOCAL_FILE", "BCD", "EFG"}));
  EXPECT_EQ(placeholderCycle("deployments list "), std::vector<std::string>{});
}

// Offsets in the expected states refer to the edited line. Typing x over KEY=VALUE gives "a x b
// NAME " with the caret at 3, and tab then selects 6 to 10. In "añb€", left moves to 3, backspace
// removes b and delete removes €, leaving the caret at 2.
TEST(Editor, KeysEditTheLineByCharacters) {
  struct Case {
    std::string label;
    std::string line;
    std::vector<Key> keys;
    Expect state;
  } cases[] = {
      {"typing replaces the selection",
       "sandbox create NAME --project shop ",
       {typed("w"), typed("e"), typed("b")},
       {"sandbox create web --project shop ", 18}},
      {"tab selects the next placeholder",
       "a KEY=VALUE b NAME ",
       {typed("x"), named("tab")},
       {"a x b NAME ", 10, 6, 10}},
      {"tab wraps to the first",
       "a KEY=VALUE b NAME ",
       {named("tab"), named("tab")},
       {"a KEY=VALUE b NAME ", 11, 2, 11}},
      {"tab without placeholders clears nothing else", "ls ", {named("left"), named("tab")}, {"ls ", 2}},
      {"left leaves the selection from its end", "x NAME y", {named("left")}, {"x NAME y", 5}},
      {"right at the end stays", "ab", {named("right"), named("ctrl+f")}, {"ab", 2}},
      {"home and end", "abc", {named("home"), named("ctrl+e"), named("ctrl+a")}, {"abc", 0}},
      {"ctrl+u empties the whole line", "abc def", {named("left"), named("left"), named("ctrl+u")}, {"", 0}},
      {"backspace at the start changes nothing", "abc", {named("home"), named("backspace")}, {"abc", 0}},
      {"delete at the end changes nothing", "abc", {named("delete"), named("ctrl+d")}, {"abc", 3}},
      {"backspace deletes the selection", "x NAME y", {named("backspace")}, {"x  y", 2}},
      {"delete deletes the selection", "x NAME y", {named("delete")}, {"x  y", 2}},
      {"ctrl+w takes the space and the word", "deploy my app ", {named("ctrl+w")}, {"deploy my ", 10}},
      {"ctrl+w takes a selected placeholder", "set NAME", {named("ctrl+w")}, {"set ", 4}},
      {"one code point per key", "añb€", {named("left"), named("backspace"), named("delete")}, {"añ", 2}},
      {"ctrl+w over non-ASCII spaces", "a\u00a0bé\u3000", {named("ctrl+w")}, {"a\u00a0", 2}},
      {"space bar inserts a space", "ab", {named("left"), typed(" ")}, {"a b", 2}},
      {"keys without text do nothing", "ab", {named("ctrl+c"), named("f5")}, {"ab", 2}},
      {"a paste is text, whatever it says", "", {Key{.text = "home", .paste = true}}, {"home", 4}},
  };
  for (auto& c : cases) {
    Model m = editing(c.line);
    // Editing happens in the Model itself, so none of these keys may return a command.
    for (const Key& k : c.keys) EXPECT_TRUE(key(m, k).empty()) << c.label;
    expectState(m.pal, c.state, c.label);
    EXPECT_TRUE(m.pal.editing) << c.label;
  }
}

TEST(Editor, EnterRunsTheLineAndEscReturnsToTheList) {
  Model m = editing("deployments list ");
  m.opt.run = [](const std::vector<std::string>& args) { return ChildProcess{.args = args}; };
  Cmd ran = key(m, named("enter"));
  // No saveHistory is set here, so the hand-over comes back as the command itself and not as one
  // leaf among several.
  ASSERT_NE(ran.as<RunWithTerminal>(), nullptr);
  EXPECT_EQ(ran.as<RunWithTerminal>()->process.args, (std::vector<std::string>{"deployments", "list"}));
  EXPECT_FALSE(m.pal.open);
  // Enter closed the palette, so the editor is opened again before esc is tried.
  m.pal = editLine("deployments list ");
  EXPECT_TRUE(key(m, named("esc")).empty());
  EXPECT_FALSE(m.pal.editing);
  EXPECT_TRUE(m.pal.open);
  EXPECT_EQ(m.pal.line, "deployments list ");
}

// The first up shows the newest entry. With "a" and "b", up gives "b", typing makes it "bx", and
// down returns to "draft" with hist -1; the edit is lost and the entry stays "b".
TEST(Editor, HistoryBrowsing) {
  struct Case {
    std::string label;
    std::vector<std::string> history;
    std::vector<Key> keys;
    std::string line;
    int hist;
  } cases[] = {
      {"up with no history", {}, {named("up")}, "draft", -1},
      {"down while not browsing", {"a", "b"}, {named("down")}, "draft", -1},
      {"up stops at the oldest", {"a", "b"}, {named("up"), named("up"), named("up")}, "a", 0},
      {"up at the oldest drops edits", {"a", "b"}, {named("up"), named("up"), typed("x"), named("up")}, "a", 0},
      {"down goes forward", {"a", "b"}, {named("up"), named("up"), named("down")}, "b", 1},
      {"down past the newest brings the draft back",
       {"a", "b"},
       {named("up"), typed("x"), named("down")},
       "draft",
       -1},
  };
  for (auto& c : cases) {
    std::vector<std::string> stored = c.history;
    Model m = editing("draft", c.history);
    for (const Key& k : c.keys) key(m, k);
    EXPECT_EQ(m.pal.line, c.line) << c.label;
    EXPECT_EQ(m.pal.hist, c.hist) << c.label;
    // The byte size equals the caret position only because these lines are ASCII.
    EXPECT_EQ(m.pal.pos, static_cast<int>(c.line.size())) << c.label;
    EXPECT_FALSE(hasSel(m.pal)) << c.label;
    EXPECT_EQ(m.history, stored) << c.label << ": browsing changes no entry";
  }
}

TEST(Editor, RememberKeepsRunLines) {
  std::vector<std::string> full;
  for (int i = 0; i < 200; ++i) full.push_back("cmd " + std::to_string(i));
  // The 200 entries are "cmd 0" to "cmd 199"; adding one drops "cmd 0", so the length stays 200.
  std::vector<std::string> fullAfter(full.begin() + 1, full.end());
  fullAfter.push_back("new");

  struct Case {
    std::string label;
    std::vector<std::string> history;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    int saves;
  } cases[] = {
      {"the same line twice is stored once", {}, {"a", "a"}, {"a"}, 1},
      {"only the newest entry is compared", {}, {"a", "b", "a"}, {"a", "b", "a"}, 3},
      {"outer white space is trimmed", {"a"}, {"  a \t", " b "}, {"a", "b"}, 1},
      {"blank lines are not stored", {}, {"   "}, {}, 0},
      {"the oldest goes after 200", full, {"new"}, fullAfter, 1},
      {"lines that carry a token are never stored",
       {},
       {"deployments list --token secret", "logs web --token=secret", "x '--token' y"},
       {},
       0},
  };
  for (auto& c : cases) {
    Model m;
    m.history = c.history;
    int saves = 0;
    std::vector<std::string> saved;
    m.opt.saveHistory = [&](const Context&, const std::vector<std::string>& entries) {
      ++saves;
      saved = entries;
    };
    for (const std::string& line : c.lines) {
      Cmd save = remember(m, line);
      // A line that is not stored yields no task, which keeps the save count at 0 for blank lines
      // and lines with a token.
      if (const Task* task = save.as<Task>()) {
        task->run(Context());
        // No update loop runs here, so the test itself reports the finished save to the model
        // before the next line is remembered.
        nextHistorySave(m);
      }
    }
    EXPECT_EQ(m.history, c.expected) << c.label;
    EXPECT_EQ(saves, c.saves) << c.label;
    if (saves > 0) {
      EXPECT_EQ(saved, c.expected) << c.label;
    }
  }
}

// A selection replaces the caret mark: with the caret at 8, the space after NAME stays plain. At
// the end of the line a highlighted space stands for the caret, and an escape sequence is drawn in
// its visible form.
TEST(Editor, RenderLineHighlightsSelectionOrCaret) {
  struct Case {
    std::string label;
    Palette p;
    std::string drawn;
  } cases[] = {
      {"selection", Palette{.line = "set NAME x", .pos = 8, .selFrom = 4, .selTo = 8},
       "set " + styled(Style::selected, "NAME") + " x"},
      {"caret inside", Palette{.line = "añb", .pos = 1}, "a" + styled(Style::selected, "ñ") + "b"},
      {"caret at the end", Palette{.line = "ab", .pos = 2}, "ab" + styled(Style::selected, " ")},
      {"control characters made visible", Palette{.line = "a\x1b[2Jb", .pos = 0},
       styled(Style::selected, "a") + text::visible("\x1b[2Jb")},
  };
  for (const auto& c : cases) EXPECT_EQ(renderLine(c.p), c.drawn) << c.label;
}

}  // namespace
}  // namespace vorn::tui
