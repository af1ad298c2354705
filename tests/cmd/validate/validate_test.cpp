/*
 * Runs the validate command in a temporary project folder and pins its exit status, standard
 * output and standard error. Most tests write a TOML file, run the command there and compare the
 * captured text with literal strings, so rewording a message means changing it here too. The
 * verdict belongs on standard output; warnings and errors belong on standard error. Table tests
 * reuse one folder and one runner for their rows, and where rows share a file name, each row
 * overwrites the file of the row before.
 */
#include <string>

#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

constexpr const char* validFile = "[app]\nname = \"shop\"\n[deploy]\nhealth_path = \"/health\"\n";

// GoogleTest builds a new fixture for each test, so no file written by one test is seen by
// another.
class ValidateTest : public ::testing::Test {
 protected:
  ValidateTest() { cli.workingDir(project.path()); }

  TempDir project;
  CliRunner cli;
};

TEST_F(ValidateTest, ReadsVornTomlOfTheWorkingFolderWithoutSignIn) {
  // Put before the [app] header, cpu is a top-level key and gets the hint where it belongs. Both
  // warnings leave the status at 0.
  project.write("vorn.toml", std::string("cpu = 2\n") + validFile + "[deploy.limits]\nx = 1\n");
  CliResult result = cli.run({"validate"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "\u2705 vorn.toml is valid.\n");
  EXPECT_EQ(result.err,
            "Warning: vorn.toml: \"cpu\" is ignored: cpu belongs under [deploy]\n"
            "Warning: vorn.toml: \"deploy.limits\" is not a known vorn.toml key and is ignored\n");
}

TEST_F(ValidateTest, NamesTheFileAsTyped) {
  project.write("conf/other.toml", "[app]\nsize = 2\n");
  project.write("conf/good.toml", std::string(validFile) + "extra = true\n");
  struct Case {
    std::string file;
    int status;
    std::string out, err;
  };
  // The name is repeated just as it was given, relative or absolute, in the verdict, the warnings
  // and the first line of an error. The detail line below an error says vorn.toml whatever the
  // file is called.
  const std::vector<Case> cases = {
      {"conf/other.toml", 1, "", "Error: validation failed for conf/other.toml:\nvorn.toml: [app] name is required\n"},
      {"conf/good.toml", 0, "\u2705 conf/good.toml is valid.\n",
       "Warning: conf/good.toml: \"deploy.extra\" is not a known vorn.toml key and is ignored\n"},
      {project.file("conf/good.toml"), 0, "\u2705 " + project.file("conf/good.toml") + " is valid.\n",
       "Warning: " + project.file("conf/good.toml") +
           ": \"deploy.extra\" is not a known vorn.toml key and is ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CliResult result = cli.run({"validate", c.file});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(ValidateTest, ReportsFilesItCannotRead) {
  project.write("broken.toml", "[app]\nname \"shop\"\n");
  // Writing a file below it makes "folder" a directory, which the second row then passes as the
  // file to check.
  project.write("folder/x", "");
  std::string deepKey = "a";
  // Starts at 1 because the string already holds one part; the key ends up with 500,000 parts, far
  // over the limit of 100 levels.
  for (int i = 1; i < 500'000; ++i) deepKey += ".a";
  project.write("deep.toml", std::string(validFile) + deepKey + " = 1\n");
  struct Case {
    std::string file, err;
  };
  // A missing file is reported with its full path, the others with the name as typed. In
  // broken.toml the parser wants "=" after "name " and meets the quote at column 6.
  const std::vector<Case> cases = {
      {"missing.toml", "Error: open file: open " + project.file("missing.toml") + ": no such file or directory\n"},
      {"folder", "Error: validation failed for folder:\nread vorn.toml: is a directory\n"},
      {"broken.toml",
       "Error: validation failed for broken.toml:\nparse vorn.toml: line 2, column 6: Error while parsing key-value "
       "pair: expected '=', saw '\"'\n"},
      {"deep.toml",
       "Error: validation failed for deep.toml:\nparse vorn.toml: line 5: nested more than 100 levels deep (parts of "
       "dotted keys and table headers, arrays, inline tables); the keys of vorn.toml are a few levels deep\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CliResult result = cli.run({"validate", c.file});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(ValidateTest, RefusesAFileOverOneMebibyteBeforeParsingIt) {
  struct Case {
    size_t size;
    int status;
    std::string out, err;
  };
  // The limit is inclusive: 1 << 20 is 1048576 bytes and passes, one byte more is refused.
  const std::vector<Case> cases = {
      {1 << 20, 0, "\u2705 big.toml is valid.\n", ""},
      {(1 << 20) + 1, 1, "",
       "Error: validation failed for big.toml:\nread vorn.toml: the file is 1048577 bytes, over the limit of 1048576 "
       "bytes (1 MiB) — a project file is a few kilobytes; check that this is the right file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string text = std::string(validFile) + "#";
    // Pads the file to the exact size inside a TOML comment, so its content stays valid and only
    // the size decides. The 1 leaves room for the final line feed: 54 bytes of text, 1048521 of
    // filler and 1 line feed make 1048576.
    text.append(c.size - text.size() - 1, 'x');
    project.write("big.toml", text + "\n");
    CliResult result = cli.run({"validate", "big.toml"});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(ValidateTest, EndsAnyTextThatIsNoTomlWithTheUsualError) {
  const std::string failed = "Error: validation failed for vorn.toml:\nparse vorn.toml: ";
  const std::string stray = "not valid TOML: a table header, key or value holds a character that cannot stand there\n";
  struct Case {
    std::string name, text, err;
  };
  // The row with NUL passes its length of 7, as the string would otherwise end at the NUL. The
  // last row is valid TOML: a backslash at the end of a line in a multi-line string drops the line
  // break, and the two-byte character after it must survive that.
  const Case cases[] = {
      {"DEL after [", "[\x7f", failed + stray},
      {"a semicolon after [", "[;\n", failed + stray},
      {"an array closed by }", "x = {a = [}\n", failed + stray},
      {"a letter in a time", "t = 1979-05-27Tp7:00:00\n", failed + stray},
      {"a lone \u01ad", "\xc6\xad",
       failed + "line 1, column 1: Error while parsing root table: expected keys, tables, whitespace or comments, saw "
                "'\xc6\xad'\n"},
      {"a byte that is no UTF-8", "[app]\n\xff", failed + "line 1, column 6: Encountered invalid utf-8 sequence\n"},
      {"NUL in a key", std::string("a\0 = 1\n", 7),
       failed + "line 1, column 2: Error while parsing key-value pair: expected '=', saw '\\u0000'\n"},
      {"a C1 control for a key", "\xc2\x9b = 1\n",
       failed + "line 1, column 1: Error while parsing root table: expected keys, tables, whitespace or comments, saw "
                "'\\u009b'\n"},
      {"\u01ad after a line-ending backslash", std::string(validFile) + "[env]\nA = \"\"\"x\\\n\xc6\xad\"\"\"\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project.write("vorn.toml", c.text);
    CliResult result = cli.run({"validate"});
    // An empty err marks a row that must validate without any warning.
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(ValidateTest, FailedFileShowsNoWarnings) {
  project.write("vorn.toml", "[app]\nname = \"shop\"\nsize = 2\n");
  CliResult result = cli.run({"validate"});
  EXPECT_EQ(result.status, 1);
  // Compared in full, so any warning printed beside the error would fail the test.
  EXPECT_EQ(result.err, "Error: validation failed for vorn.toml:\nvorn.toml: [deploy] health_path is required\n");
}

TEST_F(ValidateTest, ParsesTheOutboundRulesAfterTheWarnings) {
  // colour falls under [deploy] and earns a warning, while the second rule lacks its closing
  // bracket. Unlike a missing required key, a bad rule is found once the warnings are out, so both
  // appear, in that order.
  project.write("net.toml", std::string(validFile) + "colour = 1\n[network]\nmode = \"allow\"\n"
                                                      "rules = [\"a.example:443\", \"[2001:db8::1:443\"]\n");
  CliResult result = cli.run({"validate", "net.toml"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Warning: net.toml: \"deploy.colour\" is not a known vorn.toml key and is ignored\n"
            "Error: validation failed for net.toml:\nvorn.toml [network]: \"[2001:db8::1:443\": missing ]\n");

  // The same section with a well-formed rule passes, even though the mode is "off".
  project.write("net.toml", std::string(validFile) + "[network]\nmode = \"off\"\nrules = [\"10.0.0.0/8/udp\"]\n");
  EXPECT_EQ(cli.run({"validate", "net.toml"}).status, 0);
}

TEST_F(ValidateTest, RefusesTwoEntriesThatWouldDeployUnderOneName) {
  auto database = [](const std::string& name) { return "[[databases]]\nname = \"" + name + "\"\n"; };
  auto job = [](const std::string& name) {
    return "[[jobs]]\nname = \"" + name + "\"\nschedule = \"0 3 * * *\"\ncommand = \"./run\"\n";
  };
  struct Case {
    std::string name, entries, err;
  };
  // The deployed name is the app's name, a hyphen and the entry's name: "db" in "shop" becomes
  // "shop-db". In the first row the job stands first in the file, yet the message names the
  // database first. The last row gives shop-db, shop-backup and shop-backup-db, which all differ.
  const std::vector<Case> cases = {
      {"a database and a job", job("db") + database("db"),
       "vorn.toml: database \"db\" and job \"db\" would both deploy as \"shop-db\"; rename one of them"},
      {"two databases", database("db") + database("cache") + database("db"),
       "vorn.toml: database \"db\" and database \"db\" would both deploy as \"shop-db\"; rename one of them"},
      {"different names", database("db") + job("backup") + database("backup-db"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The unknown key would cause a warning. The failing rows expect the error alone, so the clash
    // must be found before warnings are printed.
    project.write("vorn.toml", std::string(validFile) + "colour = 1\n" + c.entries);
    CliResult result = cli.run({"validate"});
    if (c.err.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: validation failed for vorn.toml:\n" + c.err + "\n");
  }
}

TEST_F(ValidateTest, TakesAtMostOneFile) {
  CliResult result = cli.run({"validate", "a.toml", "b.toml"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // Neither file exists, so a status of 1 alone would not show that the number of arguments was
  // the reason.
  EXPECT_NE(result.err.find("at most 1"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace vorn::testing
