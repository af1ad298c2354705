/*
 * Checks rules that span the whole deployments group rather than one command. The first test reads
 * the child commands back through shell completion, which pins their order. The second crosses a
 * table of command lines with a table of unusable app names, running each pair through the fixture
 * and comparing the exact error. The request log is checked once, after all pairs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

TEST_F(DeploymentsCmd, GroupAttachesItsChildrenInOrder) {
  // Goes to the runner directly because the fixture's run would append --project shop, and the
  // empty word being completed has to come last.
  auto r = cli_.run({"__completeNoDesc", "deployments", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "list\nget\nstop\ndelete\nstart\nrestart\nupdate\nconsole-access\nschedule\nrevisions\nrollback\nmetrics\n"
            "events\nalerts\nenv\n"
            "staged\npromote\ndiscard\n:4\n");
}

// Every command puts the app into a request path: a name that cannot go
// there is refused before anything is sent, the project look-up included.
TEST_F(DeploymentsCmd, AppThatCannotGoIntoAPathIsRefusedBeforeAnyRequest) {
  const std::string app = "<app>";  // where the app goes
  const std::vector<std::vector<std::string>> commands = {
      {"get", app},
      {"stop", app},
      {"delete", app},
      {"start", app},
      {"restart", app},
      {"update", app, "--cpu", "1"},
      {"console-access", app, "on"},
      {"staged", app},
      {"promote", app},
      {"discard", app},
      {"revisions", app},
      {"rollback", app, "--force"},
      {"schedule", app},
      {"schedule", app, "--stop", "0 20 * * *"},
      {"schedule", app, "--remove"},
      {"metrics", app},
      {"events", app},
      {"alerts", "list", app},
      {"alerts", "set", app, "--metric", "unavailable", "--channel", "ops"},
      {"alerts", "delete", app, "abcd"},
      {"env", "list", app},
      {"env", "set", app, "A=1"},
      {"env", "unset", app, "A"},
  };
  // Errors quote the name with its unprintable bytes escaped, so a newline in it cannot split the
  // message. The literal "ab\x9b" "c" is in two pieces because a hex escape would otherwise take
  // the c as another digit.
  struct Case {
    std::string app;
    std::string err;
  } cases[] = {
      {"web\nfake",
       "Error: refused to put \"web\\nfake\" into a request path: it holds control characters; check "
       "the name or id\n"},
      {"web\x1b]52;c;aGk=\a",
       "Error: refused to put \"web\\x1b]52;c;aGk=\\a\" into a request path: it holds "
       "control characters; check the name or id\n"},
      {"..",
       "Error: refused to put \"..\" into a request path: an empty, \".\" or \"..\" value would address "
       "another resource\n"},
      {"ab\x9b" "c",
       "Error: refused to put \"ab\\x9bc\" into a request path: it is not UTF-8 text; check the name or id\n"},
      {"ab\u202ec",
       "Error: refused to put \"ab\\u202ec\" into a request path: it holds direction controls, which make it "
       "look like another; check the name or id\n"},
  };
  for (const auto& command : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command[0] + " " + command[1] + " " + c.app);
      std::vector<std::string> words = command;
      std::replace(words.begin(), words.end(), app, c.app);
      auto r = run(words);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  // The fixture answers the project look-up, so a command that made it too early would still print
  // the expected error and be caught only here.
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
