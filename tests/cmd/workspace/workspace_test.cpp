/*
 * Runs the workspace commands as separate processes on a home folder of the test's own, checking
 * both their output and the files they leave. The workspaces are kept in workspaces.json, the
 * default's sign-in in token.json and the others' in tokens/<name>.json, with a lock file beside
 * it. The first tests go through the commands one by one. Later ones run commands side by side,
 * holding the sign-in's lock or delaying the token reply to fix the order, and check that no
 * change is lost and no sign-in outlives its workspace.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "base/files.h"
#include "cmd/shared/build_settings.h"
#include "support/built_in_sign_in.h"
#include "support/cli_runner.h"
#include "support/eventually.h"
#include "support/fake_platform.h"

namespace vorn::cmd {
namespace {

using testing::CliRunner;
using testing::fileMode;

// GoogleTest builds a new fixture for each test, so each starts with a runner of its own and no
// workspaces.
class WorkspaceCommands : public ::testing::Test {
 protected:
  testing::CliResult run(const std::vector<std::string>& args) { return cli_.run(args); }
  void expectOk(const std::vector<std::string>& args, const std::string& out) {
    auto result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, out);
  }
  // Compares standard error as a whole, so an additional warning would fail the test too.
  void expectError(const std::vector<std::string>& args, const std::string& message) {
    auto result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Error: " + message + "\n");
  }
  // Gives a path in the configuration folder for file checks and messages. The reads and writes
  // through home() name the same files as .config/vornctl/...
  std::string file(const std::string& name) { return cli_.configDir() + "/" + name; }
  CliRunner cli_;
};

TEST_F(WorkspaceCommands, ListWithoutFileShowsTheMarkedDefault) {
  // "default" is listed even though no workspaces file exists yet. The LOGIN column turns to "yes"
  // once token.json is there, and "{}" is enough for that.
  expectOk({"workspace", "list"}, "   NAME     PROJECT  SERVER  LOGIN\n*  default  -        -       no\n");
  cli_.home().write(".config/vornctl/token.json", "{}");
  expectOk({"ws", "list"}, "   NAME     PROJECT  SERVER  LOGIN\n*  default  -        -       yes\n");
  expectOk({"workspace", "current"}, "default (project -, server -)\n");
}

TEST_F(WorkspaceCommands, CreateUseSetAndList) {
  // With --use the new workspace becomes the active one at once; "b", created without it, leaves
  // "acme" active.
  expectOk({"workspace", "create", "acme", "--project", "shop", "--server", "https://api.acme.test", "--use"},
           "Created workspace \"acme\". It is active; sign in with: vornctl login\n");
  expectOk({"workspace", "create", "b"}, "Created workspace \"b\".\n");
  expectOk({"workspace", "list"},
           "   NAME     PROJECT  SERVER                 LOGIN\n"
           "*  acme     shop     https://api.acme.test  no\n"
           "   b        -        -                      no\n"
           "   default  -        -                      no\n");
  // The file and its folder are open to their owner only.
  EXPECT_EQ(fileMode(file("workspaces.json")), 0600);
  EXPECT_EQ(fileMode(cli_.configDir()), 0700);

  // An empty value clears the project, while the server, which was not named, stays as it was.
  expectOk({"workspace", "set", "acme", "--project", ""}, "");
  expectOk({"workspace", "current"}, "acme (project -, server https://api.acme.test)\n");
  expectOk({"workspace", "use", "b"}, "Now using workspace \"b\".\n");
  expectOk({"workspace", "current"}, "b (project -, server -)\n");

  // The variable overrides the stored choice, which is "b" at this point. It stays set for later
  // runs of this runner.
  cli_.env("VORN_WORKSPACE", "acme");
  expectOk({"workspace", "current"}, "acme (project -, server https://api.acme.test)\n");
}

TEST_F(WorkspaceCommands, SetWithoutFlagsRewritesTheFileUnchanged) {
  expectOk({"workspace", "create", "acme", "--project", "shop"}, "Created workspace \"acme\".\n");
  std::string before = cli_.home().read(".config/vornctl/workspaces.json");
  expectOk({"workspace", "set", "acme"}, "");
  // Compares the text of the file, so even a different layout or key order would fail.
  EXPECT_EQ(cli_.home().read(".config/vornctl/workspaces.json"), before);
}

TEST_F(WorkspaceCommands, RefusesBadAndDuplicateNames) {
  // The refused names have a capital, a hyphen at either end, or 33 characters where 32 is the
  // limit. The "--" in the command below ends the flags; without it "-x" would be read as one.
  for (const std::string& bad : {std::string("Acme"), std::string("-x"), std::string("x-"), std::string(33, 'a')}) {
    expectError({"workspace", "create", "--", bad},
                "workspace name \"" + bad + "\" is invalid: lowercase letters, digits and hyphens, up to 32 characters");
  }
  expectOk({"workspace", "create", std::string(32, 'a')}, "Created workspace \"" + std::string(32, 'a') + "\".\n");
  // "default" counts as existing although nothing created it, so its name cannot be taken.
  expectError({"workspace", "create", "default"}, "workspace \"default\" exists already");
  expectError({"workspace", "use", "nope"}, "workspace \"nope\" does not exist (vornctl workspace list)");
  expectError({"workspace", "set", "nope"}, "workspace \"nope\" does not exist");
  expectError({"workspace", "delete", "nope"}, "workspace \"nope\" does not exist");
}

TEST_F(WorkspaceCommands, DeleteClearsCurrentAndRemovesTheLogin) {
  expectOk({"workspace", "create", "acme", "--use"}, "Created workspace \"acme\". It is active; sign in with: vornctl login\n");
  cli_.home().write(".config/vornctl/tokens/acme.json", "{}");
  expectOk({"workspace", "delete", "acme"}, "Deleted workspace \"acme\".\n");
  // fileMode gives -1 for a file that is not there. With its entry gone too, the deleted workspace
  // can no longer be current, and the default takes its place.
  EXPECT_EQ(fileMode(file("tokens/acme.json")), -1);
  expectOk({"workspace", "current"}, "default (project -, server -)\n");
  expectOk({"workspace", "create", "b"}, "Created workspace \"b\".\n");
  expectOk({"workspace", "delete", "b"}, "Deleted workspace \"b\".\n");  // no login to remove
}

TEST_F(WorkspaceCommands, DeleteReportsALoginItCannotRemove) {
  expectOk({"workspace", "create", "acme"}, "Created workspace \"acme\".\n");
  cli_.home().write(".config/vornctl/tokens/acme.json/inside", "x");  // a folder where the file should be
  auto result = run({"workspace", "delete", "acme"});
  EXPECT_EQ(result.status, 1);
  // Only the start is compared, since the rest is the system's reason and differs between
  // platforms.
  EXPECT_EQ(result.err.rfind("Error: remove " + file("tokens/acme.json") + ": ", 0), 0u) << result.err;
  // The sign-in has to go before the entry. In the reverse order a failed removal would leave a
  // sign-in on disk with no workspace to delete it through.
  EXPECT_NE(cli_.home().read(".config/vornctl/workspaces.json").find("acme"), std::string::npos)
      << "the workspace stays with what is left of its login";
}

TEST_F(WorkspaceCommands, CreateNeverTakesOverASignInLeftUnderItsName) {
  // As a deletion cut short leaves it: the sign-in and a renewal's copy.
  cli_.home().write(".config/vornctl/tokens/acme.json", testing::kExpiredSignIn);
  // A half-written copy, as a renewal that was stopped would leave it.
  cli_.home().write(".config/vornctl/tokens/acme.json.tmp", "{\"access_token\": \"half");
  expectOk({"workspace", "create", "acme"}, "Created workspace \"acme\".\n");
  // Had create left the old sign-in in place, the new workspace would show "yes" and start out
  // with someone's earlier login.
  expectOk({"workspace", "list"},
           "   NAME     PROJECT  SERVER  LOGIN\n"
           "   acme     -        -       no\n"
           "*  default  -        -       no\n");
  // The copy must go as well as the sign-in itself.
  EXPECT_EQ(fileMode(file("tokens/acme.json.tmp")), -1);
}

TEST_F(WorkspaceCommands, DeleteDuringARenewalLeavesNoSignInBehind) {
  testing::FakePlatform fake;
  testing::BuiltInSignIn signIn(fake, cli_, build::AuthDomain);
  cli_.env("VORN_API_URL", fake.url());
  expectOk({"workspace", "create", "acme"}, "Created workspace \"acme\".\n");
  cli_.home().write(".config/vornctl/tokens/acme.json", testing::kExpiredSignIn);
  // The stream holds the token reply open until the test finishes it, which keeps the renewal in
  // the middle of its work.
  testing::Stream& refresh = fake.on("POST", "/oauth/v2/token").stream(200, "application/json");
  fake.on("GET", "/api/v1/projects").reply(200, "[]");

  // The stored sign-in has expired, so listing projects has to renew it first.
  auto renewal = cli_.start({"projects", "list", "--workspace", "acme"});
  // The deletion may start only after the token request has arrived, because by then the renewal
  // is under way and holds the sign-in.
  ASSERT_TRUE(refresh.waitUntilOpened()) << renewal->err();
  auto deletion = cli_.start({"workspace", "delete", "acme"});
  // An open lock file shows that the deletion has got as far as the lock. Finishing the reply any
  // sooner could let the renewal end before the two ever met.
  ASSERT_TRUE(testing::eventually([&] { return deletion->hasOpen(file("tokens/acme.json.lock")); }))
      << "delete waits for the sign-in's lock; it printed: " << deletion->out();
  // Now the renewal can store the new sign-in and let go of the lock. The deletion follows and
  // must remove the file just written.
  refresh.write(testing::kRenewedSignIn);
  refresh.finish();

  EXPECT_EQ(renewal->wait(), 0) << renewal->err();
  EXPECT_EQ(deletion->wait(), 0) << deletion->err();
  EXPECT_EQ(deletion->out(), "Deleted workspace \"acme\".\n");
  EXPECT_EQ(fileMode(file("tokens/acme.json")), -1) << "the renewed sign-in went with its workspace";
  // A workspace created again under the name shows whether any login was left for it to pick up.
  expectOk({"workspace", "create", "acme"}, "Created workspace \"acme\".\n");
  expectOk({"workspace", "list"},
           "   NAME     PROJECT  SERVER  LOGIN\n"
           "   acme     -        -       no\n"
           "*  default  -        -       no\n");
}

// `workspace delete w` beside `--workspace w login --token T`, both waiting
// for the sign-in's lock, which the test holds as a renewal would: whichever
// goes on first, a login never leaves a sign-in without its workspace.
TEST(WorkspaceDeleteBesideALogin, LeavesNoSignInWithoutItsWorkspace) {
  const std::vector<std::string> deletionArgs = {"workspace", "delete", "w"};
  const std::vector<std::string> loginArgs = {"--workspace", "w", "login", "--token", "pat-1"};
  // Both starting orders are tried, but neither decides who gets the lock first, so the checks
  // below accept either result.
  for (bool deletionFirst : {true, false}) {
    SCOPED_TRACE(deletionFirst ? "the deletion started first" : "the login started first");
    CliRunner cli;
    ASSERT_EQ(cli.run({"workspace", "create", "w"}).status, 0);
    // A sign-in to remove, so that the deletion waits for its lock too.
    cli.home().write(".config/vornctl/tokens/w.json", testing::kExpiredSignIn);
    const std::string signIn = cli.configDir() + "/tokens/w.json";
    std::unique_ptr<testing::PipedProcess> deletion;
    std::unique_ptr<testing::PipedProcess> login;
    {
      // Held until the end of this block, which lets both processes go on at the same time.
      // Leaving through a failed assertion releases it too.
      files::Lock renewal(signIn, std::chrono::seconds(0));
      // The loop runs over pointers to the two variables, so that the started process ends up in
      // the right one whatever the order.
      for (auto* process : deletionFirst ? std::vector{&deletion, &login} : std::vector{&login, &deletion}) {
        *process = cli.start(process == &deletion ? deletionArgs : loginArgs);
        // The second process starts only once the first has the lock file open, and the block ends
        // only once both have.
        ASSERT_TRUE(testing::eventually([&] { return (*process)->hasOpen(signIn + ".lock"); })) << (*process)->err();
      }
    }
    EXPECT_EQ(deletion->wait(), 0) << deletion->err();
    EXPECT_EQ(deletion->out(), "Deleted workspace \"w\".\n");
    // A login that goes first succeeds, and the deletion then removes its sign-in. One that goes
    // second finds the workspace gone and has to fail without storing anything. If there is no
    // exit status, the comparison with 0 is false and the check for 1 fails.
    std::optional<int> loginStatus = login->wait();
    if (loginStatus == 0) {
      EXPECT_EQ(login->out(), "Successfully logged in via token.\n");
    } else {
      EXPECT_EQ(loginStatus, 1);
      EXPECT_EQ(login->err(), "Error: workspace \"w\" does not exist (vornctl workspace list)\n");
    }
    // Holds for both outcomes, and is the point of the test.
    EXPECT_EQ(fileMode(signIn), -1) << "no sign-in without its workspace";
    EXPECT_EQ(cli.run({"workspace", "list"}).out,
              "   NAME     PROJECT  SERVER  LOGIN\n*  default  -        -       no\n");
  }
}

// A command that waits for a sign-in that a renewal holds (the test holds
// its lock, as the renewal would) holds no other lock meanwhile: a command
// beside it that changes the workspaces file goes on at once, rather than
// failing once its own wait is over.
TEST(AWaitForASignIn, HoldsUpNoChangeOfTheWorkspacesFile) {
  // A login and a deletion both wait for the sign-in and both touch the workspaces, so each could
  // be tempted to hold the two locks together.
  struct Case {
    std::string name;
    std::vector<std::string> waiting;
    std::string out;
    std::string listed;  // the row of the workspace w, after it
  } cases[] = {
      {"a login", {"--workspace", "w", "login", "--token", "pat-1"}, "Successfully logged in via token.\n",
       "   w        -        -       yes\n"},
      {"a deletion", {"workspace", "delete", "w"}, "Deleted workspace \"w\".\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRunner cli;
    ASSERT_EQ(cli.run({"workspace", "create", "w"}).status, 0);
    cli.home().write(".config/vornctl/tokens/w.json", testing::kExpiredSignIn);
    const std::string signIn = cli.configDir() + "/tokens/w.json";
    std::unique_ptr<testing::PipedProcess> waiting;
    {
      files::Lock renewal(signIn, std::chrono::seconds(0));
      waiting = cli.start(c.waiting);
      // Makes sure that the process is already at the sign-in's lock before the other command
      // runs.
      ASSERT_TRUE(testing::eventually([&] { return waiting->hasOpen(signIn + ".lock"); })) << waiting->err();
      // Runs to its end while the first process is still blocked. Were that one holding the
      // workspaces file, this command could not succeed.
      auto beside = cli.run({"workspace", "create", "other"});
      EXPECT_EQ(beside.status, 0) << beside.err;
      EXPECT_EQ(beside.out, "Created workspace \"other\".\n");
    }
    EXPECT_EQ(waiting->wait(), 0) << waiting->err();
    EXPECT_EQ(waiting->out(), c.out);
    // Rows are sorted by name, so the one for "w", if it is still there, comes last.
    EXPECT_EQ(cli.run({"workspace", "list"}).out,
              "   NAME     PROJECT  SERVER  LOGIN\n"
              "*  default  -        -       no\n"
              "   other    -        -       no\n" +
                  c.listed);
  }
}

TEST_F(WorkspaceCommands, DefaultCannotBeDeletedEvenWithABrokenFile) {
  // Refusing to delete the default does not depend on the file, so the broken text changes nothing
  // there. Listing does need it and reports the parse error.
  cli_.home().write(".config/vornctl/workspaces.json", "{broken");
  expectError({"workspace", "delete", "default"}, "the default workspace cannot be deleted");
  auto result = run({"workspace", "list"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("Error: parse " + file("workspaces.json") + ": ", 0), 0u) << result.err;
  // A file that cannot be parsed is left as it is, so its owner can still repair it.
  EXPECT_EQ(cli_.home().read(".config/vornctl/workspaces.json"), "{broken");
}

// Listing still works when the chosen workspace is missing, but no row gets the star, and the
// marker column shrinks to nothing. Asking for the current one is an error.
TEST_F(WorkspaceCommands, MissingWorkspaceFromEnvironment) {
  cli_.env("VORN_WORKSPACE", "gone");
  expectOk({"workspace", "list"}, "  NAME     PROJECT  SERVER  LOGIN\n  default  -        -       no\n");
  expectError({"workspace", "current"}, "workspace \"gone\" does not exist (vornctl workspace list)");
}

TEST_F(WorkspaceCommands, HandEditedNameCannotReachOutsideTokens) {
  // Joined to the tokens folder, "../../victim" would lead to .config/victim.json, the file
  // written next. The names come from the file and have not passed the check that create makes.
  cli_.home().write(".config/vornctl/workspaces.json", R"({"workspaces": {"../../victim": {}, "": {}}})");
  cli_.home().write(".config/victim.json", "keep me");
  cli_.home().write(".config/vornctl/token.json", "{}");
  auto list = run({"workspace", "list"});
  EXPECT_EQ(list.status, 0);
  // LOGIN is "no" although a file exists at the place the name points to: such a name is not
  // looked up.
  EXPECT_NE(list.out.find("../../victim  -        -       no"), std::string::npos) << list.out;
  // No login can be stored for a name the name check refuses: only the
  // entry goes, and the default's login stays.
  expectOk({"workspace", "delete", "../../victim"}, "Deleted workspace \"../../victim\".\n");
  expectOk({"workspace", "delete", ""}, "Deleted workspace \"\".\n");
  EXPECT_EQ(cli_.home().read(".config/victim.json"), "keep me");
  EXPECT_EQ(cli_.home().read(".config/vornctl/token.json"), "{}");
  expectOk({"workspace", "list"}, "   NAME     PROJECT  SERVER  LOGIN\n*  default  -        -       yes\n");
}

// Starts 32 commands together that all change one file. If two of them read it before either
// wrote, the later write would drop the other's change, and a workspace or setting would be
// missing at the end.
TEST_F(WorkspaceCommands, CommandsRunAtOnceKeepEachOthersChanges) {
  constexpr int kCreates = 30;
  cli_.home().write(".config/vornctl/workspaces.json",
                    R"({"workspaces": {"acme": {"org": "z1", "org_name": "Acme"}, "shop": {}}})");
  std::vector<std::vector<std::string>> runs;
  // The result expected in the end: 30 created workspaces, the two from the file and the default.
  // "shop" starts without a project and gains "kept" from the set command below.
  std::map<std::string, std::string> projects = {{"acme", "-"}, {"default", "-"}, {"shop", "kept"}};
  for (int i = 0; i < kCreates; ++i) {
    std::string n = std::to_string(i);
    runs.push_back({"workspace", "create", "w" + n, "--project", "p" + n});
    projects["w" + n] = "p" + n;
  }
  // Changes of existing workspaces among them are not lost either; the
  // organisation switch back to the login's own needs no request.
  runs.push_back({"workspace", "set", "shop", "--project", "kept"});
  runs.push_back({"orgs", "switch", "-", "--workspace", "acme"});
  cli_.env("VORN_TOKEN", "t");
  for (const auto& result : cli_.runTogether(runs)) EXPECT_EQ(result.status, 0) << result.err;
  // The organisation id must be gone from "acme"; its return would mean that another command wrote
  // back an old copy.
  EXPECT_EQ(cli_.home().read(".config/vornctl/workspaces.json").find("z1"), std::string::npos);

  auto list = run({"workspace", "list"});
  std::map<std::string, std::string> listed;
  // Reads the table back by splitting rows at spaces, which works because no name or project here
  // contains one.
  std::istringstream rows(list.out);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) {
    std::istringstream cells(row);
    std::string name, project;
    cells >> name;
    // The active row has the star as its first cell, so the name is the next one.
    if (name == "*") cells >> name;  // the active one
    cells >> project;
    listed[name] = project;
  }
  // Comparing whole maps finds lost, extra and altered workspaces alike.
  EXPECT_EQ(listed, projects) << list.out;
}

}  // namespace
}  // namespace vorn::cmd
