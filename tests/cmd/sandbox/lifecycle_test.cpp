/*
 * Checks that sandbox start, stop, delete and reset change a sandbox and nothing else, using a
 * fake platform that holds one sandbox, one app and one database. The fixture serves the lookups,
 * each test adds the replies to the changes it expects, and changes() then tells which of them
 * were really sent. Delete and reset also need a confirmation, given by --yes or typed at a
 * terminal, so the last test runs the program in a pseudo-terminal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pty_process.h"
#include "support/signed_in.h"

namespace vorn::cmd {
namespace {

const std::string kDeployment = "/api/v1/projects/p1/deployments/";

// The project holds the sandbox "dev", the app "web" and the managed
// database "shop-db".
class SandboxLifecycleCmd : public testing::SignedInCommandTest {
 protected:
  SandboxLifecycleCmd() {
    // The lookups are optional because a run refused for want of a confirmation sends no request
    // at all, and most tests need only some of the names.
    serveProjects().optional();
    // Only this reply has the kind "sandbox". The other two have no kind at all, so a missing kind
    // has to count as not a sandbox.
    fake_.on("GET", kDeployment + "dev").reply(200, R"({"app_name": "dev", "kind": "sandbox"})").optional();
    fake_.on("GET", kDeployment + "web").reply(200, R"({"app_name": "web", "status": "running"})").optional();
    fake_.on("GET", kDeployment + "shop-db")
        .reply(200, R"({"app_name": "shop-db", "labels": {"vorn-managed-db": "postgres"}})")
        .optional();
  }

  // Cases hold only the verb, the name and the flags of their own: {"start", "dev"} runs as
  // sandbox start dev --project shop.
  testing::CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "sandbox");
    args.insert(args.end(), {"--project", "shop"});
    return cli_.run(args);
  }

  // The requests that change something.
  std::vector<std::string> changes() const {
    // The order of arrival is kept, so a test can compare the whole sequence. Lookups are left
    // out, which keeps the result independent of how often a command reads.
    std::vector<std::string> lines;
    for (const auto& request : fake_.requests()) {
      if (request.method != "GET") lines.push_back(request.method + " " + request.path);
    }
    return lines;
  }
};

TEST_F(SandboxLifecycleCmd, EachCommandRequestsItsChangeOfASandbox) {
  // Start is answered with a body and the others with an empty 204; both have to count as success.
  fake_.on("POST", kDeployment + "dev/start").reply(200, R"({"app_name": "dev", "status": "starting"})");
  fake_.on("POST", kDeployment + "dev/stop").reply(204);
  fake_.on("DELETE", kDeployment + "dev").reply(204);
  fake_.on("POST", kDeployment + "dev/reset").reply(204);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"start", "dev"}, "Sandbox \"dev\": start requested.\n"},
      {{"stop", "dev"}, "Sandbox \"dev\": stop requested.\n"},
      {{"delete", "dev", "--yes"}, "Sandbox \"dev\" deleted.\n"},
      {{"reset", "dev", "--yes"}, "Sandbox \"dev\" reset. Start it with: vornctl sandbox start dev --project shop\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  // Comparing the full list also catches a change that is sent twice or under the wrong verb.
  EXPECT_EQ(changes(),
            (std::vector<std::string>{"POST " + kDeployment + "dev/start", "POST " + kDeployment + "dev/stop",
                                      "DELETE " + kDeployment + "dev", "POST " + kDeployment + "dev/reset"}));
}

TEST_F(SandboxLifecycleCmd, NeverActsOnAnAppOrADatabase) {
  const std::vector<std::string> commands[] = {{"start"}, {"stop"}, {"delete", "--yes"}, {"reset", "--yes"}};
  for (const auto& command : commands) {
    for (const std::string name : {"web", "shop-db"}) {
      // The name goes between the verb and its flags: {"delete", "--yes"} with "web" becomes
      // delete web --yes. As --yes is given, the refusal can come only from the kind of the
      // deployment, not from a missing confirmation.
      std::vector<std::string> args = {command[0], name};
      args.insert(args.end(), command.begin() + 1, command.end());
      auto r = run(args);
      EXPECT_EQ(r.status, 1) << command[0];
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Error: \"" + name +
                           "\" in project \"shop\" is not a sandbox — list the sandboxes with: vornctl sandbox list "
                           "--project shop\n");
    }
  }
  EXPECT_TRUE(changes().empty());
}

TEST_F(SandboxLifecycleCmd, FailuresNameTheCommand) {
  fake_.on("GET", kDeployment + "gone").reply(404, R"({"error": "deployment not found"})");
  fake_.on("POST", kDeployment + "dev/start").reply(402, R"({"error": "balance exhausted"})");
  fake_.on("POST", kDeployment + "dev/reset").reply(409, R"({"error": "sandbox is running; stop it first"})");
  // The two rows for "gone" fail at the lookup and the two for "dev" at the change itself. Both
  // stages put the same words, such as "stop sandbox", before the platform's message.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"stop", "gone"}, "Error: stop sandbox: deployment not found\n"},
      {{"delete", "gone", "--yes"}, "Error: delete sandbox: deployment not found\n"},
      {{"start", "dev"}, "Error: start sandbox: balance exhausted\n"},
      {{"reset", "dev", "--yes"}, "Error: reset sandbox: sandbox is running; stop it first\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(SandboxLifecycleCmd, DeleteAndResetAskBeforeAnyRequest) {
  // Without a terminal to ask on, --yes is the only way.
  for (const std::string verb : {"delete", "reset"}) {
    auto r = run({verb, "dev"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "Error: " + verb + " needs confirmation and there is no terminal to ask on; run again with --yes\n");
  }
  // This covers lookups too: the refusal comes before the project or the sandbox is read.
  EXPECT_TRUE(fake_.requests().empty());

  fake_.on("DELETE", kDeployment + "dev").reply(204);
  fake_.on("POST", kDeployment + "dev/reset").reply(204);
  struct Case {
    std::string verb;
    std::string question;
    // Enter alone takes the default, N, and aborts; "y" and "yes" both confirm.
    std::string answer;
    std::string outcome;
  } cases[] = {
      {"delete", "Delete sandbox \"dev\" and everything on its disk? This cannot be undone. [y/N] ", "n", "Aborted."},
      {"reset", "Reset sandbox \"dev\"? Everything on its disk is replaced by a fresh base image. [y/N] ", "",
       "Aborted."},
      {"delete", "Delete sandbox \"dev\" and everything on its disk? This cannot be undone. [y/N] ", "y",
       "Sandbox \"dev\" deleted."},
      {"reset", "Reset sandbox \"dev\"? Everything on its disk is replaced by a fresh base image. [y/N] ", "yes",
       "Sandbox \"dev\" reset."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verb + " " + c.answer);
    // Taken anew for each row, because confirmed rows leave their requests in the shared fake
    // platform.
    size_t before = fake_.requests().size();
    // With -i, env passes on only the variables listed here, so nothing from the caller's
    // environment can change the run.
    std::vector<std::string> args = {"-i", "HOME=" + cli_.home().path(), "PATH=/usr/bin:/bin",
                                     "VORN_API_URL=" + fake_.url(), "VORN_TOKEN=t", VORNCTL_BINARY, "sandbox", c.verb,
                                     "dev", "--project", "shop"};
    testing::PtyProcess asked("/usr/bin/env", args, 100, 24);
    ASSERT_TRUE(asked.waitFor(c.question)) << asked.output();
    EXPECT_EQ(fake_.requests().size(), before) << "nothing is sent before the answer";
    // A carriage return is what the Enter key sends to a terminal.
    asked.type(c.answer + "\r");
    // Declining is not a failure: an aborted run exits with 0 as well.
    EXPECT_EQ(asked.wait(), 0) << asked.output();
    EXPECT_NE(asked.output().find(c.outcome), std::string::npos) << asked.output();
    if (c.outcome == "Aborted.") {
      EXPECT_EQ(fake_.requests().size(), before);
    }
  }
  EXPECT_EQ(changes(),
            (std::vector<std::string>{"DELETE " + kDeployment + "dev", "POST " + kDeployment + "dev/reset"}));
}

}  // namespace
}  // namespace vorn::cmd
