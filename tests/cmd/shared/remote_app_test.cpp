/*
 * Checks how a console session settles on one replica when the platform says that several run.
 * chooseReplica prints a numbered list and reads a number; openConsole posts a session and, on a
 * 409 that lists replicas, either asks and posts again with the choice or passes the error on,
 * depending on whether standard input is a console. The fake platform refuses each session, so no
 * real terminal is needed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "auth/token.h"
#include "client/client.h"
#include "client/errors.h"
#include "cmd/shared/remote_app.h"
#include "cmd/shared/services.h"
#include "exec/terminal.h"
#include "support/fake_platform.h"
#include "support/remote_app.h"
#include "support/scoped_override.h"

namespace vorn::cmd {
namespace {

// The list counts from 1, so "2" picks the second entry, r2, and 0 and 3 are both outside it.
// Spaces around the number and a plus sign are accepted. A number too large for an integer is
// refused like any other wrong one, and an empty line differs from an end of input, which means
// that nothing was chosen.
TEST(ChooseReplica, TakesTheNumberOfAListedReplica) {
  struct Case {
    std::string input;
    std::string chosen;  // empty: the error below
    std::string error;
  };
  const Case cases[] = {
      {"2\n", "r2", ""},
      {" 1 \n", "r1", ""},
      {"+2", "r2", ""},
      {"0\n", "", "no replica \"0\""},
      {"3\n", "", "no replica \"3\""},
      {"two\n", "", "no replica \"two\""},
      {"\n", "", "no replica \"\""},
      {"99999999999999999999\n", "", "no replica \"99999999999999999999\""},
      {"", "", "no replica chosen"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out;
    try {
      EXPECT_EQ(chooseReplica(Context(), in, out, {"r1", "r2"}), c.chosen) << c.input;
      // Reached only if nothing was thrown, so a case that expects an error fails here.
      EXPECT_TRUE(c.error.empty()) << c.input;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), c.error) << c.input;
    }
    EXPECT_EQ(out.str(), "Several replicas run:\n  1) r1\n  2) r2\nWhich one? [1-2] ");
  }
  std::istringstream in("1\n");
  std::ostringstream out;
  try {
    // With nothing to choose from, the error comes instead of a question.
    chooseReplica(Context(), in, out, {});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "no replica is running");
  }
}

// A console that is never switched or measured: the tests end before.
class UnusedTerminal : public exec::Terminal {
 public:
  std::function<void()> makeRaw() override { return [] {}; }
  std::unique_ptr<exec::SizeChanges> resizes(const Context&) override { return nullptr; }
  console::Size size() override { return {80, 24}; }
};

// openConsole in this process, standard input taken for a console or not.
class OpenConsole : public ::testing::Test {
 protected:
  // The project look-up is served here because openConsole is given a name, "shop"; each test adds
  // its own session replies.
  OpenConsole() {
    deps_.client = std::make_shared<client::Client>(fake_.url(), "auth.invalid", "1", auth::bearerToken("t"));
    fake_.on("GET", "/api/v1/projects").reply(200, R"([{"id": "p1", "name": "shop"}])");
    cmd_->setIn(in_);
    cmd_->setErr(err_);
  }
  // Reads the latest session request; a body without a replica gives an empty string.
  std::string replicaSent() {
    auto body = nlohmann::json::parse(fake_.lastRequest("POST", kSessionsPath).body);
    return body.value("replica", "");
  }

  testing::ScopedOverride<decltype(openTerminal)> terminal_{openTerminal,
                                                            [] { return std::make_unique<UnusedTerminal>(); }};
  // Overridden with the value it already has, so nothing changes yet; each test assigns the answer
  // it needs.
  testing::ScopedOverride<decltype(stdinIsTerminal)> console_{stdinIsTerminal, stdinIsTerminal};
  testing::FakePlatform fake_;
  session::Deps deps_;
  std::unique_ptr<cli::Command> cmd_ = cli::Command::make({.use = "console"});
  // The answer to the question, should one be asked: the second replica.
  std::istringstream in_{"2\n"};
  std::ostringstream err_;
};

TEST_F(OpenConsole, AsksWhichReplicaOnAConsoleAndConnectsToIt) {
  stdinIsTerminal = [] { return true; };
  // The replies are used in order: the first post learns of the replicas, and the second, with the
  // choice in it, is refused, which ends the run before a session starts.
  fake_.on("POST", kSessionsPath)
      .reply(409, R"({"error": "several replicas run", "replicas": ["r1", "r2"]})")
      .reply(403, R"({"error": "exec is disabled for this app"})");
  try {
    openConsole(*cmd_, deps_, "shop", "web", "", std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "exec is disabled for this app");
  }
  EXPECT_EQ(err_.str(), "Several replicas run:\n  1) r1\n  2) r2\nWhich one? [1-2] ");
  EXPECT_EQ(fake_.requests("POST", kSessionsPath).size(), 2u);
  EXPECT_EQ(replicaSent(), "r2");
}

TEST_F(OpenConsole, GivesTheChoiceBackWhenStandardInputIsNoConsole) {
  stdinIsTerminal = [] { return false; };
  fake_.on("POST", kSessionsPath).reply(409, R"({"error": "several replicas run", "replicas": ["r1", "r2"]})");
  try {
    openConsole(*cmd_, deps_, "shop", "web", "", std::nullopt);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The choice error is searched for within the caught one, and the assertion stops the test
    // before the next line could dereference a null pointer.
    ASSERT_NE(findError<client::ReplicaChoiceError>(e), nullptr) << e.message();
    EXPECT_EQ(findError<client::ReplicaChoiceError>(e)->replicas(), (std::vector<std::string>{"r1", "r2"}));
  }
  EXPECT_EQ(err_.str(), "");
  // One post and no question: without a console nothing is asked, tried again or picked for the
  // user.
  EXPECT_EQ(fake_.requests("POST", kSessionsPath).size(), 1u);
}

}  // namespace
}  // namespace vorn::cmd
