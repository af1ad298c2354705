/*
 * Checks setting, listing and deleting a project's secrets by running vornctl against a fake
 * platform. A value comes in through a pipe or a hidden prompt, loses one line ending, is checked
 * for being empty, for UTF-8 and for its length, and is then sent. Tests of set compare what was
 * printed with what the platform received, read back through stored() or the recorded requests.
 * Two rules run through them: a refused value is not sent, and the value does not appear in the
 * output.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_runner.h"
#include "support/fake_platform.h"
#include "support/pty_process.h"
#include "support/temp_dir.h"

namespace vorn::cmd {
namespace {

using nlohmann::json;
using testing::CliRunner;
using testing::FakePlatform;

constexpr const char* kSecrets = "/api/v1/projects/p1/secrets";
// That is 1048576 bytes, the number in the message below. The limit holds for the value without
// its line ending, so the input itself may be up to two bytes longer.
constexpr size_t kLongestSecret = 1 << 20;
constexpr const char* kTooLong =
    "Error: secret value must not be longer than 1048576 bytes (1 MiB); nothing was stored\n";

class SecretsCmd : public ::testing::Test {
 protected:
  SecretsCmd() {
    cli_.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t");
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])").optional();
  }

  // The input is what the command reads on its standard input; left out, it is empty.
  testing::CliResult run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "secrets");
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args, input);
  }

  // The values sent to the platform so far, in order.
  std::vector<std::string> stored() const {
    // Requests are listed whatever the platform replied, so a value it refused is here too. The
    // key is checked on the way, which ties this helper to tests that set API_KEY.
    std::vector<std::string> values;
    for (const auto& request : fake_.requests("POST", kSecrets)) {
      json body = json::parse(request.body);
      EXPECT_EQ(body["key"], "API_KEY");
      values.push_back(body["value"]);
    }
    return values;
  }

  // Declared before cli_, so it is built first and destroyed last, and its address is valid for as
  // long as the runner exists.
  FakePlatform fake_;
  CliRunner cli_;
};

TEST_F(SecretsCmd, SetStoresAPipedValueWithoutItsLineEnding) {
  fake_.on("POST", kSecrets).reply(201);
  // Only one ending is removed: "s3cret\n\n" keeps its first line break, and blanks and tabs stay.
  // The last row is 1048578 bytes of input, yet it is accepted because "\r\n" goes before the
  // length counts.
  struct Case {
    std::string input;
    std::string value;
  } cases[] = {
      {"s3cret\n", "s3cret"},
      {"s3cret\r\n", "s3cret"},
      {"s3cret\r", "s3cret"},
      {"s3cret\n\n", "s3cret\n"},
      {"  two\nlines \t", "  two\nlines \t"},
      {std::string(kLongestSecret, 'x'), std::string(kLongestSecret, 'x')},
      {std::string(kLongestSecret, 'x') + "\n", std::string(kLongestSecret, 'x')},
      {std::string(kLongestSecret, 'x') + "\r\n", std::string(kLongestSecret, 'x')},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    auto result = run({"set", "API_KEY"}, c.input);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Secret \"API_KEY\" set.\n");
    EXPECT_EQ(result.err, "");
    expected.push_back(c.value);
  }
  EXPECT_EQ(stored(), expected);
}

TEST_F(SecretsCmd, SetRefusesAnEmptyNonTextOrOverlongValueAndSendsNothing) {
  // The byte FF never occurs in UTF-8, and ED A0 80 would encode U+D800, half of a surrogate pair,
  // which UTF-8 forbids. The limit is passed by a single byte in each of the last three rows:
  // 1048576 letters with "\n\n" still have one line break left, which makes 1048577.
  struct Case {
    std::string input;
    std::string err;
  } cases[] = {
      {"", "Error: secret value must not be empty\n"},
      {"\n", "Error: secret value must not be empty\n"},
      {"\r\n", "Error: secret value must not be empty\n"},
      {"abc\xff\n", "Error: secret value must be UTF-8 text; nothing was stored\n"},
      {"\xed\xa0\x80 half of a pair", "Error: secret value must be UTF-8 text; nothing was stored\n"},
      {std::string(kLongestSecret + 1, 'x'), kTooLong},
      {std::string(kLongestSecret, 'x') + "\n\n", kTooLong},
      {std::string(kLongestSecret, 'x') + "y\r\n", kTooLong},
  };
  for (const auto& c : cases) {
    auto result = run({"set", "API_KEY"}, c.input);
    EXPECT_EQ(result.status, 1);
    // Only the size is reported, as the input can be a megabyte long or not text at all.
    EXPECT_EQ(result.err, c.err) << c.input.size();
    EXPECT_EQ(result.out, "");
  }
  EXPECT_TRUE(fake_.requests("POST", kSecrets).empty());
}

// A standard input that can give no value is no empty one: it is refused
// with what to do, and nothing is sent.
TEST_F(SecretsCmd, SetRefusesAStandardInputThatCannotBeRead) {
  testing::TempDir dir;
  std::string writeOnlyFile = dir.write("out", "");
  const std::string refused = "Error: read secret value: standard input cannot be read: ";
  const std::string whatToDo = " — pipe the value in, or run the command in a terminal to type it\n";
  // Each redirection is applied to descriptor 0. The device /dev/null stands in twice, opened for
  // writing, which is refused as unreadable, and for reading, which simply ends at once and so
  // gives an empty value.
  struct Case {
    std::string redirection;
    std::string err;
  } cases[] = {
      {"0<&-", refused + "it was closed when vornctl started" + whatToDo},
      {"0>/dev/null", refused + "it is open for writing only" + whatToDo},
      {"0>" + writeOnlyFile, refused + "it is open for writing only" + whatToDo},
      {"0</", refused + "it is a folder" + whatToDo},
      // Readable and empty: an empty value.
      {"0</dev/null", "Error: secret value must not be empty\n"},
  };
  for (const auto& c : cases) {
    // A runner for each row keeps one redirection from affecting the next.
    CliRunner cli;
    cli.env("VORN_API_URL", fake_.url()).env("VORN_TOKEN", "t").redirect(c.redirection);
    auto result = cli.run({"secrets", "set", "API_KEY", "--project", "shop"});
    EXPECT_EQ(result.status, 1) << c.redirection;
    EXPECT_EQ(result.err, c.err) << c.redirection;
  }
  EXPECT_TRUE(fake_.requests("POST", kSecrets).empty());
}

TEST_F(SecretsCmd, SetFailuresNeverShowTheValue) {
  fake_.on("POST", kSecrets).reply(403, R"({"error": "token scope too narrow"})");
  auto refused = run({"set", "API_KEY"}, "s3cret\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Error: set secret: token scope too narrow\n");
  EXPECT_EQ(refused.out, "");

  // Calls the runner directly because run() would add the project shop.
  auto unknown = cli_.run({"secrets", "set", "API_KEY", "--project", "nope"}, "s3cret\n");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            "Error: project \"nope\" not found — create it first with: vornctl projects create nope\n");
  // The first value did reach the platform, which answered 403. The second run ended at the
  // project lookup, so its value was not sent.
  EXPECT_EQ(stored(), std::vector<std::string>{"s3cret"});
}

TEST_F(SecretsCmd, SetAsksForTheValueHiddenOnTheConsole) {
  fake_.on("POST", kSecrets).reply(201);
  const std::string prompt = "Enter value for \"API_KEY\" (input hidden): ";
  testing::TempDir dir;
  struct Case {
    std::string project;
    std::string typed;  // at the prompt, which an unknown project never gets to
    int status;
    std::string out;
    std::string terminal;  // what standard error shows
  } cases[] = {
      {"shop", "typed s3cret", 0, "Secret \"API_KEY\" set.\n", prompt + "\r\n"},
      {"shop", "", 1, "", prompt + "\r\nError: secret value must not be empty\r\n"},
      {"nope", "", 1, "",
       "Error: project \"nope\" not found — create it first with: vornctl projects create nope\r\n"},
  };
  for (const auto& c : cases) {
    // Standard output goes to a file: the terminal shows standard error only.
    std::string outFile = dir.file("out");
    // After -c and its script, sh takes the next word as $0 and the rest as "$@", so the script
    // runs vornctl with its arguments. Through exec it replaces the shell, and the status waited
    // for below is its own.
    testing::PtyProcess set("/usr/bin/env",
                            {"-i", "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin", "VORN_API_URL=" + fake_.url(),
                             "VORN_TOKEN=t", "/bin/sh", "-c", "exec \"$0\" \"$@\" >" + outFile, VORNCTL_BINARY,
                             "secrets", "set", "API_KEY", "--project", c.project},
                            80, 24);
    // An unknown project is reported before the prompt, so waiting for the prompt in that row
    // would fail.
    if (c.project == "shop") {
      ASSERT_TRUE(set.waitFor(prompt)) << set.output();
      // Seeing the prompt is not enough: keys that arrive while echo is still on would be shown by
      // the terminal and spoil the comparison of the screen below.
      ASSERT_TRUE(set.waitForEchoOff()) << set.output();
      set.type(c.typed + "\r");
    }
    EXPECT_EQ(set.wait(), c.status) << set.output();
    EXPECT_EQ(dir.read("out"), c.out);
    // The Enter key is not echoed either, so the line break after the prompt comes from the
    // program; the terminal turns its "\n" into "\r\n".
    EXPECT_EQ(set.output(), c.terminal) << "nothing typed is echoed";
  }
  // Of the three rows only the first sends anything: the second is refused as empty and the third
  // has no project.
  EXPECT_EQ(stored(), std::vector<std::string>{"typed s3cret"});
}

TEST_F(SecretsCmd, ListShowsKeysInThePlatformsOrderOrHowToSetOne) {
  // One reply for each list run below, in this order. The second key holds an escape character
  // that a terminal would obey; it is printed as \x1b, and the column is sized by that printed
  // form of 14 characters, not by the shorter key itself.
  fake_.on("GET", kSecrets)
      .reply(200, R"([{"id": "s1", "key": "STRIPE_KEY", "created_at": "2026-01-02T03:04:05Z"},
                      {"id": "s2", "key": "API_KEY\u001b[8m", "created_at": "2025-12-31T23:00:00+01:00"}])")
      .reply(200, "null")
      .reply(500, R"({"error": "vault sealed"})");
  auto listed = run({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "KEY             CREATED\n"
            "STRIPE_KEY      2026-01-02T03:04:05Z\n"
            "API_KEY\\x1b[8m  2025-12-31T23:00:00+01:00\n");
  // The reply is null in place of a list, which counts as no secrets and not as an error.
  auto empty = run({"list"});
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(empty.out, "No secrets. Set one with: vornctl secrets set <key> --project shop\n");
  auto failed = run({"list"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "Error: list secrets: vault sealed\n");
}

TEST_F(SecretsCmd, DeleteRemovesTheKeyAsTyped) {
  fake_.on("DELETE", kSecrets + std::string("/API_KEY")).reply(204).reply(404, R"({"error": "no such secret"})");
  // The slash and the blank are percent-encoded so that the key stays one segment of the path; a
  // bare slash would address something else.
  fake_.on("DELETE", kSecrets + std::string("/a%2Fb%20c")).reply(204);
  auto deleted = run({"delete", "API_KEY"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "Secret \"API_KEY\" deleted.\n");
  auto missing = run({"delete", "API_KEY"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Error: delete secret: no such secret\n");
  EXPECT_EQ(run({"delete", "a/b c"}).out, "Secret \"a/b c\" deleted.\n");
}

}  // namespace
}  // namespace vorn::cmd
