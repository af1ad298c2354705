#include <gtest/gtest.h>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

TEST_F(DeploymentsCmd, GroupAttachesItsChildrenInOrder) {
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
  const std::vector<std::vector<std::string>> commands = {
      {"get"},
      {"stop"},
      {"delete"},
      {"start"},
      {"restart"},
      {"update", "--cpu", "1"},
      {"console-access", "on"},
      {"staged"},
      {"promote"},
      {"discard"},
      {"revisions"},
      {"rollback", "--force"},
      {"schedule"},
      {"schedule", "--stop", "0 20 * * *"},
      {"schedule", "--remove"},
  };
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
  };
  for (const auto& command : commands) {
    for (const auto& c : cases) {
      SCOPED_TRACE(command[0] + " " + c.app);
      std::vector<std::string> words = {command[0], c.app};
      words.insert(words.end(), command.begin() + 1, command.end());
      auto r = run(words);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vorn::cmd
