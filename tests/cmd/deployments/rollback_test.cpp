/*
 * Runs deployments rollback and checks which revision it picks, what it asks, and which POST it
 * sends. The command first reads the history, chooses an entry from it, asks for confirmation
 * unless forced, and then posts to the rollback path of that entry. The tests follow this order: a
 * bad choice must fail before the question, and a refused question must leave the list of POST
 * requests unchanged. The fake's request log is the evidence for what was sent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cmd/deployments/deployments_fixture.h"

namespace vorn::cmd {
namespace {

const std::string kRevisionsPath = kWebPath + "/revisions";

// Newest first; two ids end in 3210, one has upper-case letters.
constexpr const char* kHistory = R"({"total": 4, "revisions": [
  {"id": "9f8e7d6c5b4a3210", "image": "reg.example/acme/web:v4", "cpu": 1, "memory_mb": 512, "replicas": 2,
   "current": true},
  {"id": "00aa11bb22cc3210", "image": "reg.example/acme/web:v3", "cpu": 2, "memory_mb": 1024, "replicas": 1},
  {"id": "c0ffee00beef", "image": "web:v2", "cpu": 1, "memory_mb": 256, "replicas": 3},
  {"id": "ABCDEF12ABCD", "image": "reg.example/acme/web:v1", "cpu": 1, "memory_mb": 256, "replicas": 1}
]})";

class DeploymentRollbackCmd : public DeploymentsCmd {
 protected:
  // Serves the history and a rollback to any of its revisions.
  void serveHistory() {
    fake_.on("GET", kRevisionsPath).reply(200, kHistory);
    for (const char* id : {"00aa11bb22cc3210", "c0ffee00beef"}) {
      // The image in this reply, web:rolled, stands in no history entry, so the closing line of
      // the output can be seen to come from the reply and not from the list.
      fake_.on("POST", kRevisionsPath + "/" + id + "/rollback")
          .reply(200, R"({"app_name": "web", "image": "reg.example/acme/web:rolled", "status": "deploying"})")
          .optional();
    }
  }

  // The paths of the rollbacks sent so far.
  std::vector<std::string> rollbacksSent() const {
    // Takes each POST whatever its path, so that a rollback sent to a wrong address is counted as
    // well.
    std::vector<std::string> paths;
    for (const auto& request : fake_.requests()) {
      if (request.method == "POST") paths.push_back(request.path);
    }
    return paths;
  }
};

// Without an id the second entry is chosen, 00aa11bb22cc3210, and shown by its last eight
// characters. A given word is lower-cased and compared with the end of the ids, so BEEF finds
// c0ffee00beef. The answer is trimmed and its case ignored. End of input counts as no, and an
// aborted run still exits with 0.
TEST_F(DeploymentRollbackCmd, AsksThenRollsBackToTheChosenRevision) {
  const std::string previousQuestion =
      "Roll \"web\" back to 22cc3210 (web:v3, 2 CPU, 1024 MB, 1 replica(s))? It is redeployed. [y/N] ";
  const std::string rolled = "Check it with: vornctl deployments get web --project shop\n";
  struct Case {
    std::vector<std::string> words;
    std::string input;
    std::string out;
    std::string sentTo;  // empty: nothing sent
  } cases[] = {
      {{"web"},
       "y\n",
       previousQuestion + "Rolling \"web\" back to 22cc3210 (web:rolled). " + rolled,
       "00aa11bb22cc3210"},
      {{"web", "BEEF"},
       " YES \n",
       "Roll \"web\" back to ee00beef (web:v2, 1 CPU, 256 MB, 3 replica(s))? It is redeployed. [y/N] "
       "Rolling \"web\" back to ee00beef (web:rolled). " +
           rolled,
       "c0ffee00beef"},
      {{"web", "c0ffee00beef", "--force"},
       "",
       "Rolling \"web\" back to ee00beef (web:rolled). " + rolled,
       "c0ffee00beef"},
      {{"web"}, "n\n", previousQuestion + "Aborted.\n", ""},
      {{"web"}, "", previousQuestion + "Aborted.\n", ""},
  };
  serveHistory();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.back() + " " + c.input);
    // The cases share one fake and its log keeps growing, so the count from before the run is
    // needed to tell what this run added.
    size_t sentBefore = rollbacksSent().size();
    std::vector<std::string> words = {"rollback"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    auto r = run(words, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(fake_.lastRequest("GET", kRevisionsPath).query, "limit=100");
    auto sent = rollbacksSent();
    if (c.sentTo.empty()) {
      EXPECT_EQ(sent.size(), sentBefore);
    } else {
      // Ends the test on a mismatch, because calling back() on an empty vector is undefined.
      ASSERT_EQ(sent.size(), sentBefore + 1);
      EXPECT_EQ(sent.back(), kRevisionsPath + "/" + c.sentTo + "/rollback");
    }
  }
}

// The choice fails before the question, and nothing is sent.
TEST_F(DeploymentRollbackCmd, RefusesARevisionThatIsNotOneOfTheListed) {
  // EF1 is quoted as ef1, so lower-casing comes before the length check. 3210 ends both
  // 9f8e7d6c5b4a3210 and 00aa11bb22cc3210. In the last history no entry is marked current, yet the
  // second, r1, is still picked, and its escape character keeps it out of a request path.
  struct Case {
    std::string history;
    std::vector<std::string> wanted;
    std::string err;
  } cases[] = {
      {kHistory, {"abc"}, "revision \"abc\" is too short: give at least 4 characters from the end of its id"},
      {kHistory, {"EF1"}, "revision \"ef1\" is too short: give at least 4 characters from the end of its id"},
      {kHistory, {"3210"}, "2 revisions end with \"3210\"; give more of the id"},
      // Ids are compared as they are: an upper-case id matches no wanted text.
      {kHistory,
       {"ABCD"},
       "no revision ends with \"abcd\"; list them with: vornctl deployments revisions <app> --project <project>"},
      {R"({"total": 1, "revisions": [{"id": "9f8e7d6c5b4a3210", "current": true}]})",
       {},
       "there is no earlier revision to roll back to"},
      {R"({"total": 0, "revisions": null})", {}, "there is no earlier revision to roll back to"},
      {R"({"total": 2, "revisions": [{"id": "r2"}, {"id": "r1\u001b[2J"}]})",
       {},
       "refused to put \"r1\\x1b[2J\" into a request path: it holds control characters; check the name or id"},
  };
  auto& route = fake_.on("GET", kRevisionsPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    route.reply(200, c.history);
    std::vector<std::string> words = {"rollback", "web"};
    words.insert(words.end(), c.wanted.begin(), c.wanted.end());
    // The y would confirm a question if one were asked. A refusal after the question would show up
    // as output.
    auto r = run(words, "y\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + c.err + "\n");
  }
  EXPECT_TRUE(rollbacksSent().empty());
}

TEST_F(DeploymentRollbackCmd, FailuresNameTheirStep) {
  auto& list = fake_.on("GET", kRevisionsPath).reply(500, R"({"error": "history store down"})");
  auto listing = run({"rollback", "web", "--force"});
  EXPECT_EQ(listing.status, 1);
  EXPECT_EQ(listing.err, "Error: list revisions: history store down\n");

  list.reply(200, kHistory);
  fake_.on("POST", kRevisionsPath + "/00aa11bb22cc3210/rollback").reply(409, R"({"error": "a deploy is running"})");
  // With --force there is no question, so the empty output below also proves that no success line
  // is printed before the platform has agreed.
  auto rollback = run({"rollback", "web", "--force"});
  EXPECT_EQ(rollback.status, 1);
  EXPECT_EQ(rollback.out, "");
  EXPECT_EQ(rollback.err, "Error: rollback: a deploy is running\n");
}

}  // namespace
}  // namespace vorn::cmd
