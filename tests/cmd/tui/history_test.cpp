/*
 * Tests how the terminal view's command history is loaded and saved, with the configuration folder
 * redirected into a temporary one. Saving takes the view's whole list but adds only its last entry
 * to what the file holds at that moment, so several views can share the file. Loading returns the
 * entries and writes a warning for a file it refuses to read. Neither lets a failure reach the
 * caller.
 */
#include "cmd/tui/history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/error.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::cmd {
namespace {

using testing::TempDir;

class History : public ::testing::Test {
 protected:
  std::string file() const { return dir_.file("home/.config/vornctl/tui-history"); }

  TempDir dir_;
  // Declared after dir_ because the replacement reads it: members are destroyed in reverse order,
  // so the override goes while the folder object still exists.
  testing::ScopedOverride<decltype(workspace::configDir)> config_{
      workspace::configDir, [this] { return dir_.file("home/.config/vornctl"); }};
  std::ostringstream warnings_;
};

// Empty lines are dropped, but blanks and carriage returns belong to the entry, and a last line
// without a line feed still counts.
TEST_F(History, LoadSplitsAtLineFeedsOnly) {
  EXPECT_EQ(loadHistory(warnings_), std::vector<std::string>{}) << "no file yet";
  struct Case {
    std::string content;
    std::vector<std::string> entries;
  } cases[] = {
      {"a\n\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a\r", "b\r"}},
      {" spaced \nlast", {" spaced ", "last"}},
  };
  for (const auto& c : cases) {
    dir_.write("home/.config/vornctl/tui-history", c.content);
    EXPECT_EQ(loadHistory(warnings_), c.entries) << c.content;
  }
}

TEST_F(History, SaveWritesPrivatelyAndNeverATokenLine) {
  // As the view saves: its whole list each time a line is run.
  std::vector<std::string> entries;
  // The list keeps the token lines, so the save of "volumes ls web" is handed them again and must
  // still leave them out. The option is recognised with a blank or an equals sign after it, and
  // inside an unclosed quote too.
  for (const char* line :
       {"deployments list", "logs web --token secret1", "x --token=secret2", "x 'open --token=s3", "volumes ls web"}) {
    entries.push_back(line);
    saveHistory(Context(), entries);
  }
  EXPECT_EQ(dir_.read("home/.config/vornctl/tui-history"), "deployments list\nvolumes ls web\n");
  EXPECT_EQ(testing::fileMode(file()), 0600);
  EXPECT_EQ(testing::fileMode(dir_.file("home/.config/vornctl")), 0700);

  // A pasted line feed stays inside its entry, also from one run to the next.
  const std::string pasted = "secrets set CERT 'line 1\n\tline 2\n'";
  entries.push_back(pasted);
  saveHistory(Context(), entries);
  // Plain splitting at line feeds would return the pasted command as three entries; it has to come
  // back as one, unchanged.
  EXPECT_EQ(loadHistory(warnings_), (std::vector<std::string>{"deployments list", "volumes ls web", pasted}));
  EXPECT_EQ(testing::fileMode(file()), 0600);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("home/.config/vornctl"))) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is read in no specified order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"tui-history", "tui-history.lock"})) << "no temporary file is left behind";
}

TEST_F(History, SaveAddsTheLineRunToWhatTheFileHoldsNow) {
  std::string full;
  std::vector<std::string> fullKept;
  for (int i = 0; i < 200; ++i) {
    full += "line " + std::to_string(i) + "\n";
    if (i > 0) fullKept.push_back("line " + std::to_string(i));
  }
  fullKept.push_back("new");
  // With a and x in the file and a and y in the view, only y is added, giving a, x, y. When the
  // file already ends in y, it is not added twice.
  struct Case {
    std::string name;
    std::string stored;                // the file when the view saves
    std::vector<std::string> entries;  // the view's list, the line just run last
    std::vector<std::string> after;
  } cases[] = {
      {"another view added a line since this one loaded", "a\nx\n", {"a", "y"}, {"a", "x", "y"}},
      {"another view ran the same line last", "a\ny\n", {"a", "y"}, {"a", "y"}},
      {"a full file drops its oldest", full, {"line 199", "new"}, fullKept},
  };
  for (const auto& c : cases) {
    dir_.write("home/.config/vornctl/tui-history", c.stored);
    saveHistory(Context(), c.entries);
    EXPECT_EQ(loadHistory(warnings_), c.after) << c.name;
  }
}

TEST_F(History, AFileGoneWrongIsNamedAndLeftAlone) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
    std::string problem;
  } cases[] = {
      {"link to a device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "a device, not a regular file"},
      {"sparse file past 200 long entries",
       [](const std::string& path) {
         // Resizing makes a file of 1.5 billion bytes without writing them. /dev/zero, in the
         // other case, has no end, so reading it whole would never finish.
         std::ofstream(path).close();
         std::filesystem::resize_file(path, 1'500'000'000);
       },
       "larger than 3.1 MiB, more than vornctl ever writes there"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's file; creating a link where one already exists would throw.
    std::filesystem::remove_all(dir_.file("home"));
    std::filesystem::create_directories(dir_.file("home/.config/vornctl"));
    c.make(file());
    std::string warning = "Warning: " + file() + " is " + c.problem + " — move it aside and try again\n";
    warnings_.str("");
    EXPECT_EQ(loadHistory(warnings_), std::vector<std::string>{});
    EXPECT_EQ(warnings_.str(), warning);
    // Left for the user to look at: the next view says the same.
    saveHistory(Context(), {"deployments list"});
    // Emptied again so that the second warning is compared alone and not appended to the first.
    warnings_.str("");
    EXPECT_EQ(loadHistory(warnings_), std::vector<std::string>{});
    EXPECT_EQ(warnings_.str(), warning);
  }
}

// The pasted entry is 17 + 20480 = 20497 bytes. It is skipped without a warning, and the third
// save, which still has it in its list, stores only the last line.
TEST_F(History, AnEntryTooLongForTheFileIsNotWritten) {
  std::string pasted = "secrets set BLOB " + std::string(20 * 1024, 'x');
  saveHistory(Context(), {"deployments list"});
  saveHistory(Context(), {"deployments list", pasted});
  saveHistory(Context(), {"deployments list", pasted, "volumes ls web"});
  EXPECT_EQ(loadHistory(warnings_), (std::vector<std::string>{"deployments list", "volumes ls web"}));
  EXPECT_EQ(warnings_.str(), "");
}

TEST_F(History, FailuresAreQuiet) {
  // With a plain file in place of the parent folder, the configuration folder can be neither
  // created nor read.
  dir_.write("home/.config", "a file where the folder should be");
  EXPECT_NO_THROW(saveHistory(Context(), {"a"}));
  EXPECT_EQ(loadHistory(warnings_), std::vector<std::string>{});

  workspace::configDir = []() -> std::string { throw Error("resolve home directory: $HOME is not set"); };
  EXPECT_NO_THROW(saveHistory(Context(), {"a"}));
  EXPECT_EQ(loadHistory(warnings_), std::vector<std::string>{});
  // Asking for the path passes the error on, while loading and saving swallow it.
  EXPECT_THROW(historyFile(), Error);
}

}  // namespace
}  // namespace vorn::cmd
