/*
 * Exercises the workspace file from load to save against a temporary configuration folder,
 * together with the name rules and the token paths built from names. Saves are compared byte for
 * byte with the expected JSON, then loaded again to show that nothing is lost. The failure cases
 * check both the message and that the file on disk, or the link leading to it, is left as it was.
 */
#include "workspace/workspace.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.h"
#include "support/error_of.h"
#include "support/scoped_override.h"
#include "support/temp_dir.h"

namespace vorn::workspace {
namespace {

using testing::ScopedOverride;
using testing::TempDir;
using testing::fileMode;

class WorkspaceFile : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("config/vornctl/workspaces.json"); }

  // Must be declared before config_, whose lambda reads it: members are built in this order and
  // destroyed in reverse, so the override never outlives the folder it points into.
  TempDir dir_;
  testing::ScopedOverride<decltype(configDir)> config_{configDir, [this] { return dir_.file("config/vornctl"); }};
};

TEST_F(WorkspaceFile, MissingFileIsAnEmptyDefaultWorkspace) {
  File file = File::load();
  EXPECT_EQ(file.current, "");
  EXPECT_EQ(file.names(), std::vector<std::string>{"default"});
  EXPECT_EQ(file.active("").name, "default");
}

TEST_F(WorkspaceFile, SavesSortedIndentedWithoutEmptyFields) {
  File file;
  file.current = "acme";
  // Fields are given by position: server, project, org, org_name.
  file.workspaces["zeta"] = {"", "shop", "", ""};
  file.workspaces["acme"] = {"https://api.acme.test", "", "z1", "Acme"};
  file.save();
  EXPECT_EQ(dir_.read("config/vornctl/workspaces.json"),
            "{\n"
            "  \"current\": \"acme\",\n"
            "  \"workspaces\": {\n"
            "    \"acme\": {\n"
            "      \"server\": \"https://api.acme.test\",\n"
            "      \"org\": \"z1\",\n"
            "      \"org_name\": \"Acme\"\n"
            "    },\n"
            "    \"zeta\": {\n"
            "      \"project\": \"shop\"\n"
            "    }\n"
            "  }\n"
            "}\n");
  // Only the owner may read or write the file, or enter its folder.
  EXPECT_EQ(fileMode(path()), 0600);
  EXPECT_EQ(fileMode(dir_.file("config/vornctl")), 0700);
  File again = File::load();
  // "default" is listed although the saved file has no such entry.
  EXPECT_EQ(again.names(), (std::vector<std::string>{"acme", "default", "zeta"}));
  EXPECT_EQ(again.workspaces["acme"], file.workspaces["acme"]);
}

TEST_F(WorkspaceFile, SavesEmptyEntriesAndEscapedTextInTheJsonLayout) {
  struct Case {
    std::string name;
    File file;
    std::string want;
  };
  const Case cases[] = {
      {"no workspaces", File{}, "{\n  \"workspaces\": {}\n}\n"},
      {"escapes, non-ASCII and invalid UTF-8",
       File{"", {{"a", {}}, {"b\"c", {"tab\there \\", "", "bad\xff", "\x01\xc3\xa4"}}}},
       "{\n"
       "  \"workspaces\": {\n"
       "    \"a\": {},\n"
       "    \"b\\\"c\": {\n"
       "      \"server\": \"tab\\there \\\\\",\n"
       "      \"org\": \"bad\xef\xbf\xbd\",\n"
       "      \"org_name\": \"\\u0001\xc3\xa4\"\n"
       "    }\n"
       "  }\n"
       "}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.file.save();
    EXPECT_EQ(dir_.read("config/vornctl/workspaces.json"), c.want);
  }
}

TEST_F(WorkspaceFile, TwentyThousandWorkspacesSurviveASaveAndLoad) {
  // About 3 MiB, near what the file may hold.
  File file;
  file.current = "ws-19999";
  for (int i = 0; i < 20'000; ++i) {
    // The divisors 2, 3, 5 and 7 share no factor, so the pattern repeats only after 210 numbers: i
    // = 0 leaves all four fields empty, i = 1 fills all four, and i = 6 leaves out just server and
    // project.
    std::string n = std::to_string(i);
    // Every combination of present and absent fields occurs.
    file.workspaces["ws-" + n] = {i % 2 ? "https://api" + n + ".test" : "", i % 3 ? "project-" + n : "",
                                  i % 5 ? "z" + n : "", i % 7 ? "Org " + n : ""};
  }
  // Added before the save so that both maps compared below hold this entry.
  file.workspaces.try_emplace("default");
  file.save();
  File again = File::load();
  EXPECT_EQ(again.current, file.current);
  // Comparing inside EXPECT_TRUE keeps a failure down to a count instead of printing 20,001
  // entries.
  EXPECT_TRUE(again.workspaces == file.workspaces) << again.workspaces.size() << " workspaces read back";
}

TEST_F(WorkspaceFile, SavesNoFileItWouldNotReadBack) {
  File small;
  small.workspaces["acme"].project = "shop";
  small.save();
  const std::string before = dir_.read("config/vornctl/workspaces.json");
  File huge = small;
  // The value alone is as long as the limit, so the surrounding JSON pushes the content over it.
  huge.workspaces["acme"].server = std::string(kMaxJsonFileBytes, 'x');
  try {
    huge.save();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "write " + path() + ": the new content is larger than 4.0 MiB, more than vornctl reads back "
                                               "from this file");
  }
  // The refusal has to come before the existing file is touched, or the last good content would be
  // lost.
  EXPECT_EQ(dir_.read("config/vornctl/workspaces.json"), before);
}

// As dotfile managers link it: the file at the end of the link is read and
// written, and the link stays.
TEST_F(WorkspaceFile, ReadsAndSavesThroughALinkIntoTheLinkedFile) {
  struct Case {
    std::string name;
    std::string target;                   // of the link, from the configuration folder
    std::optional<std::string> content;   // of the linked file; none: not written yet
    std::vector<std::string> names;       // loaded, then saved with "acme" added
    std::string error;                    // of the load and the save, after the link's path
  } cases[] = {
      {"a file", "../../dotfiles/workspaces.json", R"({"workspaces": {"old": {}}})", {"acme", "default", "old"}, ""},
      {"a file not written yet", "../../dotfiles/workspaces.json", std::nullopt, {"acme", "default"}, ""},
      {"a folder that is not there", "../../gone/workspaces.json", std::nullopt, {},
       " is a symbolic link that leads to no file — move it aside and try again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Replaces the fixture's override for this pass, so each case starts in a fresh folder. The
    // lambda refers to dir, which therefore has to be declared first.
    ScopedOverride<decltype(configDir)> config(configDir, [&] { return dir.file("config/vornctl"); });
    const std::string link = dir.file("config/vornctl/workspaces.json");
    // Only dotfiles is created, so the target under gone has no parent folder and the last case
    // must fail.
    std::filesystem::create_directories(dir.file("dotfiles"));
    if (c.content) dir.write("dotfiles/workspaces.json", *c.content);
    std::filesystem::create_directories(dir.file("config/vornctl"));
    // The target is stored as written and need not exist. It resolves from the link's own folder,
    // so ../../ climbs out of config/vornctl to the top of the temporary folder.
    std::filesystem::create_symlink(c.target, link);

    if (!c.error.empty()) {
      EXPECT_EQ(testing::errorOf([] { File::load(); }), link + c.error);
      EXPECT_EQ(testing::errorOf([] { File().save(); }), link + c.error);
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      continue;
    }
    // With the folder present but no file in it, the load yields an empty File and the save below
    // creates the target.
    File file = File::load();
    file.workspaces["acme"].project = "shop";
    file.save();
    // A save that renamed a new file over this path would replace the link with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), c.target);
    std::string saved = dir.read("dotfiles/workspaces.json");
    EXPECT_NE(saved.find("\"project\": \"shop\""), std::string::npos) << saved;
    EXPECT_EQ(File::load().names(), c.names);
  }
}

TEST_F(WorkspaceFile, BadFilesFailWithTheirPathAndStayUntouched) {
  // The first content is broken JSON; the others parse but hold a number where an object or a
  // string belongs.
  struct Case {
    const char* content;
  } cases[] = {{"{not json"}, {R"({"workspaces": 5})"}, {R"({"current": 7})"}, {R"({"workspaces": {"a": {"server": 1}}})"}};
  for (const auto& c : cases) {
    dir_.write("config/vornctl/workspaces.json", c.content);
    try {
      File::load();
      ADD_FAILURE() << "no error for " << c.content;
    } catch (const Error& e) {
      // rfind with position 0 matches only at the start, so the parser's own wording after the
      // prefix is left open.
      EXPECT_EQ(e.message().rfind("parse " + path() + ": ", 0), 0u) << e.message();
    }
    EXPECT_EQ(dir_.read("config/vornctl/workspaces.json"), c.content);
  }
}

TEST_F(WorkspaceFile, ActiveResolvesNameThenCurrentThenDefault) {
  // The unknown key "extra" must not make the load fail, and current names a workspace that is not
  // in the list.
  dir_.write("config/vornctl/workspaces.json", R"({"current": "gone", "workspaces": {"acme": {"project": "shop"}}, "extra": 1})");
  File file = File::load();
  EXPECT_EQ(file.active("acme").workspace.project, "shop");
  try {
    // An empty name falls back to current, and a current that does not exist is an error rather
    // than a silent switch to default.
    file.active("");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "workspace \"gone\" does not exist (vornctl workspace list)");
  }
  file.current.clear();
  EXPECT_EQ(file.active("").name, "default");
}

TEST(ValidName, AcceptsShortLowerCaseNamesOnly) {
  // Length is tested on both sides of the limit, 32 and 33, and a hyphen is accepted inside a name
  // but not at either end.
  for (const std::string& good : std::vector<std::string>{"a", "0", "acme-2", std::string(32, 'x')}) EXPECT_NO_THROW(validName(good)) << good;
  for (const std::string& bad : std::vector<std::string>{"", "Acme", "-x", "x-", "a_b", "../x", std::string(33, 'x')}) {
    EXPECT_THROW(validName(bad), Error) << bad;
  }
  // The loop above already requires "Acme" to throw; this call looks at the message.
  try {
    validName("Acme");
  } catch (const Error& e) {
    EXPECT_EQ(e.message(),
              "workspace name \"Acme\" is invalid: lowercase letters, digits and hyphens, up to 32 characters");
  }
}

// An empty name and "default" share token.json, and other names get their own file under tokens.
// The name becomes part of the path, so one with a slash has to throw instead of leading
// elsewhere.
TEST_F(WorkspaceFile, TokenFileStaysInsideTheConfigFolder) {
  std::string config = dir_.file("config/vornctl");
  EXPECT_EQ(tokenFile(""), config + "/token.json");
  EXPECT_EQ(tokenFile("default"), config + "/token.json");
  EXPECT_EQ(tokenFile("acme"), config + "/tokens/acme.json");
  EXPECT_THROW(tokenFile("../x"), Error);
  EXPECT_THROW(tokenFile("a/b"), Error);
}

}  // namespace
}  // namespace vorn::workspace
