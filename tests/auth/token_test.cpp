/*
 * Exercises how stored sign-ins are saved, loaded and removed, working on real files below a
 * temporary home folder. The fixture points workspace::configDir at that folder and clears the
 * active workspace, and both must be in place before a save or load, because together they decide
 * which file is used. Tests put a file, link or other entry where the token belongs, run save,
 * load or changeRemovingSignIn, and compare the exact message or what is left on disk. Messages
 * are compared whole, so changing a word in one means changing it here too.
 */
#include "auth/token.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "auth/active_workspace.h"
#include "base/error.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace vorn::auth {
namespace {

using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::errorOf;
using testing::requiredErrorOf;

// The base for tests that touch the token file. GoogleTest builds a new fixture for each test, so
// a file saved by one test is not found by the next.
class TokenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The function captures the fixture, so it gives usable paths only while this test object
    // lives; each test gets it set anew. Tests that need a new folder for each case set their own
    // function over this one.
    workspace::configDir = [this] { return home_.file("config/vornctl"); };
    setActiveWorkspace("");
  }
  // The active workspace is kept outside the fixture. Without this reset a name such as "acme",
  // set by the last case of a table, would still be in force after the test.
  void TearDown() override { setActiveWorkspace(""); }

  // Turns the outcome of load into text: the message of the Error it throws, or the empty string
  // when it succeeds. Other exception types are not caught, so they fail the test instead of
  // passing for a message.
  std::string loadError() {
    try {
      load();
    } catch (const Error& e) {
      return e.message();
    }
    return "";
  }

  // Owns the folder below which the fixture's configuration lives, at config/vornctl.
  testing::TempDir home_;
};

// isExpired takes no time and so looks at the clock itself, a little later than now is taken here.
// The cases therefore stay one second off the limit: 31 seconds ahead still counts as valid, 29
// seconds ahead as expired, and exactly 30 is not tried because its outcome would depend on
// timing.
TEST(TokenTest, CountsAsExpiredFromThirtySecondsBeforeItsExpiry) {
  auto now = system_clock::now();
  struct Case {
    system_clock::time_point expiry;
    bool expired;
  };
  // The last case is a token without an expiry set: a default time point is the clock's epoch, far
  // in the past, so it counts as expired.
  std::vector<Case> cases = {
      {now + seconds(31), false}, {now + seconds(3600), false}, {now + seconds(29), true},
      {now - seconds(1), true},   {system_clock::time_point{}, true},
  };
  for (const Case& c : cases) {
    Token token{"a", "r", c.expiry, "Bearer"};
    EXPECT_EQ(token.isExpired(), c.expired) << duration_cast<seconds>(c.expiry - now).count();
  }
}

TEST_F(TokenFileTest, SavesTheSignInOfTheActiveWorkspace) {
  struct Case {
    std::string workspace;
    std::string file;
  };
  // The empty name and "default" share token.json, while a named workspace gets its own file in
  // the tokens folder.
  std::vector<Case> cases = {{"", "token.json"}, {"default", "token.json"}, {"acme", "tokens/acme.json"}};
  // The workspace has to be registered before the loop, since save refuses one that does not
  // exist.
  workspace::File::change([](workspace::File& file) { file.workspaces["acme"] = {}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workspace);
    setActiveWorkspace(c.workspace);
    // The access token differs for each case. The first two cases write the same file, so with
    // equal tokens the second load could pass on what the first save left.
    Token token{"access-" + c.workspace, "refresh", time_point_cast<system_clock::duration>(system_clock::now()),
                "bearer", "openid"};
    save(Context(), token);
    std::string path = home_.file("config/vornctl/" + c.file);
    EXPECT_EQ(testing::fileMode(path), 0600);
    // Cutting the path at its last slash gives the folder that holds the file, which for "acme" is
    // the tokens folder and not the configuration folder above it.
    EXPECT_EQ(testing::fileMode(path.substr(0, path.rfind('/'))), 0700);
    EXPECT_EQ(load(), token);
  }
}

TEST_F(TokenFileTest, WritesTheKeysInOrderWithTheLocalOffset) {
  // The text stops before the line end and closing brace, so that a case can either close the
  // object or go on with a comma and the scope.
  const std::string keys =
      "{\n"
      "  \"access_token\": \"a\\\"b\",\n"
      "  \"refresh_token\": \"\",\n"
      "  \"expiry\": \"2025-03-04T08:00:00.25+03:00\",\n"
      "  \"token_type\": \"Bearer\"";
  struct Case {
    std::string scope;
    std::string file;
  };
  // Without a scope the file is what programs before it wrote and read.
  std::vector<Case> cases = {{"", keys + "\n}\n"}, {"openid email", keys + ",\n  \"scope\": \"openid email\"\n}\n"}};
  ::setenv("TZ", "XST-3", 1);
  ::tzset();
  for (const Case& c : cases) {
    // Five hours after midnight UTC is written as 08:00 with +03:00, because in a POSIX TZ value
    // the sign is reversed and XST-3 lies three hours east of UTC. The 250 milliseconds come out
    // as .25, without a trailing zero, and the quote inside the access token has to be escaped.
    save(Context(), Token{"a\"b", "", sys_days(2025y / 3 / 4) + hours(5) + milliseconds(250), "Bearer", c.scope});
    EXPECT_EQ(home_.read("config/vornctl/token.json"), c.file);
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST_F(TokenFileTest, RefusesMissingDamagedAndEmptyFiles) {
  struct Case {
    // No value means that there is no file at all, which is told apart from a file with useless
    // content.
    std::optional<std::string> content;
    std::string error;  // <file> is the token file's path
  };
  const std::string damaged = " — move it aside and run 'vornctl login'";
  // The column in the first parse error follows from the input: the cut-off text is 17 characters
  // long, so the input ends at column 18. An object without an access token and a bare null both
  // parse well and yet count as an empty token file, with a message of their own.
  std::vector<Case> cases = {
      {std::nullopt, "not authenticated — run 'vornctl login' first"},
      {"{\"access_token\": ",
       "parse <file>: parse error at line 1, column 18: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal" + damaged},
      {R"({"access_token": 5})", "parse <file>: access_token: expected a string, got the number 5" + damaged},
      {R"({"access_token": "a", "expiry": "tomorrow"})",
       "parse <file>: expiry: \"tomorrow\" is not an RFC 3339 time" + damaged},
      {R"({"refresh_token": "r"})", "token file is empty — run 'vornctl login' again"},
      {"null", "token file is empty — run 'vornctl login' again"},
      // As an earlier build stored what the sign-in server sent.
      {R"({"access_token": "a\u0001b", "expiry": "2099-01-01T00:00:00Z"})",
       "the stored sign-in <file> has an access token that cannot be used: it holds a line break or another control "
       "character — run 'vornctl login' again"},
  };
  const std::string path = home_.file("config/vornctl/token.json");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.value_or("(none)"));
    // The result is ignored on purpose, as the first case has no file to remove. Without the
    // removal a case with no content would find the file of the case before it.
    std::remove(path.c_str());
    if (c.content) home_.write("config/vornctl/token.json", *c.content);
    std::string want = c.error;
    // Six is the length of the placeholder. Messages that do not name the file have none and stay
    // as they are.
    if (auto at = want.find("<file>"); at != std::string::npos) want.replace(at, 6, path);
    EXPECT_EQ(loadError(), want);
  }
}

// Only a missing file means signed out: for anything else a login would
// fail on the same file, so the message says what failed.
TEST_F(TokenFileTest, RefusesAFileThatCannotBeASignInByName) {
  struct Case {
    std::string workspace;
    std::string file;
    std::function<void(const std::string& path)> make;
    std::string error;  // after the file's path
  } cases[] = {
      {"", "token.json", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       " is a device, not a regular file"},
      {"acme", "tokens/acme.json",
       [](const std::string& path) {
         std::ofstream(path).close();
         // Growing the empty file sets its size without writing data, so the case is quick
         // although the file is far past the 4.0 MiB limit.
         std::filesystem::resize_file(path, 1'500'000'000);
       },
       " is larger than 4.0 MiB, more than vornctl ever writes there"},
      {"acme", "tokens/acme.json", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       " is a named pipe, not a regular file"},
      {"", "token.json", [](const std::string& path) { std::filesystem::create_symlink("token.json", path); },
       " is a symbolic link that cannot be followed: too many levels of symbolic links"},
      {"", "token.json", [](const std::string& path) { std::filesystem::create_symlink("gone/token.json", path); },
       " is a symbolic link that leads to no file"},
      {"acme", "tokens/acme.json",
       [](const std::string& path) {
         // Puts a plain file where the tokens folder was, so the token's path runs through
         // something that is no folder. The folder is still empty here, which is what lets remove
         // delete it.
         std::filesystem::remove(std::filesystem::path(path).parent_path());
         std::ofstream(std::filesystem::path(path).parent_path()).close();
       },
       ": not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // A new home for each case, because the links, pipes and blocked folders of one case would be
    // in the way of the next.
    testing::TempDir home;
    workspace::configDir = [&] { return home.file("vornctl"); };
    setActiveWorkspace(c.workspace);
    std::string path = home.file("vornctl/" + c.file);
    // The parent folder is made before the case runs, since most of the entries are created inside
    // it and the last case replaces it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    c.make(path);
    // An error text that begins with a colon is a plain failure to read and comes with "read "
    // before the path. The others describe the entry itself and start with its path.
    std::string prefix = c.error.starts_with(":") ? "read " : "";
    EXPECT_EQ(loadError(), prefix + path + c.error + " — move it aside and try again");
  }
}

TEST_F(TokenFileTest, SavesALoginOnlyIntoAWorkspaceThatExists) {
  // The file names "gone" as the current workspace but lists only "acme", as if the workspace had
  // been removed after it was chosen.
  home_.write("config/vornctl/workspaces.json", R"({"current": "gone", "workspaces": {"acme": {}}})");
  setActiveWorkspace("gone");
  try {
    save(Context(), bearerToken("t"));
    FAIL() << "saved";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "workspace \"gone\" does not exist (vornctl workspace list)");
  }
  // The refusal has to come before anything is made on disk, so not even the tokens folder may
  // appear.
  EXPECT_FALSE(std::filesystem::exists(home_.file("config/vornctl/tokens")));
  // The default is always there, whatever the file's current workspace.
  setActiveWorkspace("");
  save(Context(), bearerToken("t"));
  EXPECT_EQ(load().accessToken, "t");
}

// As load says of the same file.
TEST_F(TokenFileTest, SavesNothingThroughALinkToSomethingElseOrToNoFile) {
  struct Case {
    std::string name;
    std::function<void(const std::string& link)> make;
    std::string error;  // after the link's path
  } cases[] = {
      {"a named pipe",
       [this](const std::string& link) {
         // A failed ASSERT_EQ leaves only this function and not the test, so the loop would go on
         // with the checks below.
         ASSERT_EQ(::mkfifo(home_.file("pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink(home_.file("pipe"), link);
       },
       " is a named pipe, not a regular file"},
      {"a loop", [](const std::string& link) { std::filesystem::create_symlink("token.json", link); },
       " is a symbolic link that cannot be followed: too many levels of symbolic links"},
      {"a missing folder", [](const std::string& link) { std::filesystem::create_symlink("gone/token.json", link); },
       " is a symbolic link that leads to no file"},
  };
  const std::string link = home_.file("config/vornctl/token.json");
  std::filesystem::create_directories(home_.file("config/vornctl"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link itself and not what it points to, and does nothing on the first pass, when
    // there is no link yet.
    std::filesystem::remove(link);
    c.make(link);
    // The pipe case also shows that the check comes before a plain open for writing, which would
    // wait for a reader that never comes.
    EXPECT_EQ(errorOf([] { save(Context(), bearerToken("t")); }),
              "save token: " + link + c.error + " — move it aside and try again");
    EXPECT_EQ(loadError(), link + c.error + " — move it aside and try again");
    // A refused save must leave the link as it was, for the user to move aside.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

TEST_F(TokenFileTest, RemovesAStoredSignInWithWhatAKilledWriterLeft) {
  std::string tokens = home_.file("config/vornctl/tokens");
  // Erasing a name that the workspaces file does not hold does nothing, so this can run both with
  // and without a stored sign-in.
  auto removeAcme = [] {
    changeRemovingSignIn(Context(), "acme", [](workspace::File& file) { file.workspaces.erase("acme"); });
  };
  removeAcme();
  EXPECT_FALSE(std::filesystem::exists(tokens)) << "nothing made when there is nothing to remove";

  home_.write("config/vornctl/tokens/acme.json", "{}");
  home_.write("config/vornctl/tokens/acme.json.tmp", "{\"access_token\": \"half");
  home_.write("config/vornctl/tokens/other.json", "{}");
  removeAcme();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(tokens)) left.push_back(entry.path().filename());
  // A directory iterator gives entries in no fixed order, so they are sorted before the
  // comparison.
  std::sort(left.begin(), left.end());
  // The sign-in and its half-written copy are gone, the other workspace's file is untouched, and
  // the lock file taken for the removal stays.
  EXPECT_EQ(left, (std::vector<std::string>{"acme.json.lock", "other.json"}));
}

TEST_F(TokenFileTest, ReadsTheFirstValueAndKeepsAnExpiredToken) {
  // The word after the closing brace is not JSON. Load takes the first value and ignores what
  // follows it instead of calling the file damaged.
  home_.write("config/vornctl/token.json",
              R"({"access_token":"a","refresh_token":"r","expiry":"2020-01-02T03:04:05Z","token_type":"Bearer"} trailing)");
  Token token = load();
  EXPECT_EQ(token.accessToken, "a");
  EXPECT_EQ(token.expiry, sys_days(2020y / 1 / 2) + hours(3) + minutes(4) + seconds(5));
  // Load hands out an expired token without an error; whoever uses it has to ask isExpired.
  EXPECT_TRUE(token.isExpired());
}

TEST_F(TokenFileTest, SavesThroughALinkAndKeepsIt) {
  std::string link = home_.file("config/vornctl/token.json");
  std::filesystem::create_directories(home_.file("config/vornctl"));
  std::filesystem::create_directories(home_.file("dotfiles"));
  // A relative link is resolved from the folder that holds it, so two steps up from config/vornctl
  // lead to the home folder. The target does not exist yet but its folder does, which is enough
  // for a save to create it.
  std::filesystem::create_symlink("../../dotfiles/token.json", link);
  Token token = bearerToken("through-link");
  save(Context(), token);
  // Renaming a new file onto the link's own path would have replaced the link, so the write has to
  // go to the target.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_THAT(home_.read("dotfiles/token.json"), HasSubstr("\"access_token\": \"through-link\""));
  EXPECT_EQ(load().accessToken, "through-link");
}

TEST_F(TokenFileTest, ReportsAFolderThatCannotBeMade) {
  const std::string moveAside = " — move it aside and try again";
  struct Case {
    std::string name;
    std::function<void(const testing::TempDir& home)> make;
    // The pattern has to match the whole message and not just a part of it, so the first case
    // needs .* for the path that mkdir names.
    std::string error;  // a pattern; <home> is the home folder
  } cases[] = {
      {"a file where the folder should be",
       [](const testing::TempDir& home) { home.write("config", "a file where the folder should be"); },
       "save token: create token directory: mkdir .*: not a directory"},
      {"a link to a folder that is not there",
       [](const testing::TempDir& home) {
         // Writing another file creates the dotfiles folder, so only the last part of the link's
         // target is absent.
         home.write("dotfiles/other", "");
         std::filesystem::create_directories(home.file("config"));
         std::filesystem::create_symlink("../dotfiles/vornctl", home.file("config/vornctl"));
       },
       "save token: create token directory: <home>/config/vornctl is a symbolic link that leads to no file" +
           moveAside},
      {"a parent that is a link to nothing",
       [](const testing::TempDir& home) { std::filesystem::create_symlink("gone", home.file("config")); },
       "save token: create token directory: <home>/config is a symbolic link that leads to no file" + moveAside},
      {"a loop of links",
       [](const testing::TempDir& home) { std::filesystem::create_symlink("config", home.file("config")); },
       "save token: create token directory: <home>/config is a symbolic link that cannot be followed: too many "
       "levels of symbolic links" +
           moveAside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir home;
    workspace::configDir = [&] { return home.file("config/vornctl"); };
    c.make(home);
    std::string want = c.error;
    // Only the cases that name a link carry the placeholder, which is six characters long.
    if (auto at = want.find("<home>"); at != std::string::npos) want.replace(at, 6, home.path());
    EXPECT_THAT(requiredErrorOf([] { save(Context(), bearerToken("t")); }), MatchesRegex(want));
  }
}

}  // namespace
}  // namespace vorn::auth
