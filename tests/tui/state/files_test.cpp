/*
 * Checks how the Files tab turns a listing into rows and how keys act on them. parseView splits
 * the output, and fileRows then keys each entry by its name and type. viewKey and filesKey read
 * the row at the cursor and change the open folder, fill the palette, ask a question or refuse
 * with an error. Entering a folder clears the old rows at once and gives a load command, so that a
 * row is not combined with a folder it does not belong to.
 */
#include "tui/state/files.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "tui/keys/files_keys.h"
#include "tui/keys/view_actions.h"
#include "tui/model_fixture.h"
#include "tui/state/data_views.h"
#include "tui/state/loads.h"
#include "tui/state/visible.h"

namespace vorn::tui {
namespace {

using testing::appScreen;
using testing::FakeAPI;
using testing::press;

const std::string kHeader = "TYPE  SIZE  MODIFIED          NAME";

// The app screen of "web" on its Files tab with the listing taken in.
Model listed(const std::vector<std::string>& rows, FilesState files = {"web", ""}) {
  Model m = appScreen(std::make_shared<FakeAPI>());
  m.tab = 7;  // Files
  m.files = std::move(files);
  std::string out = kHeader + "\n";
  for (const std::string& row : rows) out += row + "\n";
  // parseView keys these rows by their first word, the type; fileRows gives that key to the name
  // and moves the type to the second key.
  m.vw = fileRows(parseView("Files", out, nullptr));
  return m;
}

// The name is what follows the time column, blanks included: of the three blanks before "lead",
// two part the columns and one belongs to the name. An entry named "00:10" is not confused with
// its time. Lines without the columns stay in the view with empty keys.
TEST(FileRows, KeysEachEntryByItsNameAsListed) {
  Model m = listed({
      "dir   -     2026-01-02 00:10  00:10",
      "file  12    2026-01-02 09:30  a  b.txt",
      "file  1     2026-01-02 09:30   lead",
      "file  1     2026-01-02 09:30  trail ",
      "link  7     2026-01-02 09:30  x -> y",
      "[output cut at 8 MiB]",
      "oops",
  });
  ASSERT_EQ(currentView(m)->name, "Files");
  std::vector<std::pair<std::string, std::string>> keys;
  for (const ViewRow& row : m.vw.rows) keys.emplace_back(row.key, row.key2);
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, std::string>>{{"00:10", "dir"},
                                                                   {"a  b.txt", "file"},
                                                                   {" lead", "file"},
                                                                   {"trail ", "file"},
                                                                   {"x -> y", "link"},
                                                                   {"", ""},
                                                                   {"", ""}}));
  EXPECT_EQ(m.vw.header, kHeader);
}

// The keys are still handled for such a name, so the command is present but empty, and the error
// is the one effect: no question opens, no palette, and the folder stays.
TEST(FileRows, NamesThatWouldAddressAnotherEntryAreRefused) {
  for (const std::string name : {".", "..", "a/b", " lead", "trail ", "\tx"}) {
    Model m = listed({"dir   -     2026-01-02 00:10  " + name});
    ASSERT_EQ(rowKey(m), name);
    for (const char* key : {"g", "d", "enter"}) {
      std::optional<Cmd> cmd = viewKey(m, press(key));
      ASSERT_TRUE(cmd) << key;
      EXPECT_TRUE(cmd->empty()) << name << " " << key;
      ASSERT_NE(m.err, nullptr) << name << " " << key;
      EXPECT_EQ(m.err->message(), "file name " + text::quoted(name) +
                                      " cannot be acted on from the view: use vornctl volumes with the full path");
      EXPECT_EQ(m.confirm, Question::none);
      EXPECT_FALSE(m.pal.open);
      EXPECT_EQ(m.files.dir, "");
      // Cleared so that the next key has to set the error itself.
      m.err.reset();
    }
  }
  // Upload needs no row, and the name of an empty cell is no row.
  Model m = listed({"dir   -     2026-01-02 00:10"});
  viewKey(m, press("d"));
  EXPECT_EQ(m.err->message(), "select a row first");
  viewKey(m, press("u"));
  EXPECT_EQ(m.pal.line, "volumes cp LOCAL_FILE web: --project shop ");
}

// A relative path ends at "" and an absolute one at "/"; backspace there is handled but loads
// nothing, which an empty notice marks in the table. From "/data/uploads" two steps up reach "/",
// and entering "data" there gives "/data".
TEST(FilesKey, EnterAndBackspaceWalkTheFolders) {
  struct Step {
    std::string key;
    std::string dir;
    std::string notice;
  };
  struct Case {
    const char* name;
    std::string start;
    std::vector<Step> steps;
  } cases[] = {
      {"relative from the top", "",
       {{"enter", "data", "Folder web:data"}, {"enter", "data/data", "Folder web:data/data"},
        {"backspace", "data", "Folder web:data"}, {"backspace", "", "Folder web:"}, {"backspace", "", ""}}},
      {"absolute up to the root", "/data/uploads",
       {{"backspace", "/data", "Folder web:/data"}, {"backspace", "/", "Folder web:/"}, {"backspace", "/", ""},
        {"enter", "/data", "Folder web:/data"}}},
  };
  const std::vector<std::string> rows{"dir   -     2026-01-02 00:10  data", "file  1     2026-01-02 00:10  a.txt"};
  for (const Case& c : cases) {
    Model m = listed(rows, {"web", c.start});
    // Every folder lists the same two entries.
    std::vector<std::vector<std::string>> listings;
    m.opt.capture = [&](const Context&, const std::vector<std::string>& args) {
      listings.push_back(args);
      return Captured{.out = kHeader + "\n" + rows[0] + "\n" + rows[1] + "\n"};
    };
    size_t loads = 0;
    for (const Step& step : c.steps) {
      m.notice.clear();
      m.vw.cursor = 0;
      std::optional<Cmd> cmd = filesKey(m, press(step.key));
      ASSERT_TRUE(cmd);
      EXPECT_EQ(m.files.dir, step.dir) << c.name << " " << step.key;
      EXPECT_EQ(m.notice, step.notice) << c.name << " " << step.key;
      if (step.notice.empty()) {
        EXPECT_TRUE(cmd->empty());
        continue;
      }
      ++loads;
      EXPECT_TRUE(m.loading);
      m = testing::apply(std::move(m), {testing::runTask(*cmd)});
      ASSERT_EQ(listings.size(), loads);
      EXPECT_EQ(listings.back(), (std::vector<std::string>{"volumes", "ls", "web:" + step.dir, "--project", "shop"}));
    }
  }
}

// The listing of a folder entered is held open; meanwhile the rows of the
// folder left behind are gone, and so is its listing when it comes late.
TEST(FilesKey, WhileAListingLoadsNoActionTakesARowOfTheFolderLeft) {
  Model m = listed({"dir   -     2026-01-02 00:10  b", "file  1     2026-01-02 00:10  b.txt"});
  m.opt.capture = [](const Context&, const std::vector<std::string>& args) {
    // Answers by the folder asked for, so that a row tells which listing it came from.
    std::string name = args.at(2) == "web:b" ? "inner.txt" : "b.txt";
    return Captured{.out = kHeader + "\nfile  1     2026-01-02 00:10  " + name + "\n"};
  };
  const Cmd late = loadView(m);  // a reload of the top folder, still out
  std::optional<Cmd> entered = filesKey(m, press("enter"));
  ASSERT_TRUE(entered);
  ASSERT_EQ(m.files.dir, "b");

  struct Case {
    std::string key;
    std::string err;
    std::string editorLine;
  };
  // The d and g keys need a row, and there is none until the new listing arrives. The u key needs
  // just the folder, which has already changed, so its line names "web:b/".
  const Case whileLoading[] = {
      {"d", "select a row first", ""},
      {"g", "select a row first", ""},
      {"u", "", "volumes cp LOCAL_FILE web:b/ --project shop "},
  };
  for (const Case& c : whileLoading) {
    SCOPED_TRACE(c.key);
    m.err.reset();
    m.pal = {};
    viewKey(m, press(c.key));
    EXPECT_EQ(m.err ? m.err->message() : "", c.err);
    EXPECT_EQ(m.confirm, Question::none);
    EXPECT_EQ(m.pal.line, c.editorLine);
  }

  // This result is for the right tab but the folder left behind, so it is dropped and the wait
  // goes on; taken in, it would offer b.txt as if it were inside "b".
  m = testing::apply(std::move(m), {testing::runTask(late)});
  EXPECT_TRUE(m.vw.rows.empty()) << "the top folder's listing came after the folder changed";
  EXPECT_TRUE(m.loading);
  m = testing::apply(std::move(m), {testing::runTask(*entered)});
  EXPECT_FALSE(m.loading);
  m.pal = {};
  viewKey(m, press("d"));
  EXPECT_EQ(m.pending, (std::vector<std::string>{"volumes", "rm", "web:b/inner.txt", "-r", "--project", "shop"}));
}

TEST(FilesKey, EnterOnAFileOrNothingDoesNothing) {
  Model m = listed({"file  1     2026-01-02 00:10  a.txt"});
  // An empty command means that the key was handled with nothing to do; no value, as for "g"
  // below, means that filesKey does not take the key.
  EXPECT_TRUE(filesKey(m, press("enter"))->empty());
  m.vw.rows.clear();
  EXPECT_TRUE(filesKey(m, press("enter"))->empty());
  EXPECT_EQ(m.files.dir, "");
  EXPECT_FALSE(filesKey(m, press("g")));
  // The folder of another app is not this app's: its Files tab starts at the top.
  Model other = listed({}, {"api", "/srv"});
  EXPECT_EQ(filesDir(other), "");
  EXPECT_TRUE(filesKey(other, press("backspace"))->empty());
}

// The parts are joined and then cleaned: "a//b/./c" becomes "a/b/c", and ".." takes "c" off. At
// the root ".." has nowhere to go, a leading ".." is kept, and two empty parts stay empty instead
// of turning into ".".
TEST(JoinPath, CleansTheJoinedPath) {
  struct Case {
    std::string dir;
    std::string name;
    std::string want;
  } cases[] = {
      {"", "a b.txt", "a b.txt"}, {"/data/", "x", "/data/x"}, {"/", "etc", "/etc"},   {"a//b/./c", "..", "a/b"},
      {"/", "..", "/"},           {"", "", ""},               {"..", "x", "../x"}, {"data", ".", "data"},
  };
  for (const Case& c : cases) EXPECT_EQ(joinPath(c.dir, c.name), c.want) << c.dir << " + " << c.name;
}

}  // namespace
}  // namespace vorn::tui
