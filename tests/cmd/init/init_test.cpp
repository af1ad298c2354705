/*
 * Runs the init command as a user would and checks its output, its exit status and what it leaves
 * on disk. Each test gets its own runner and its own temporary work folder, and initIn makes a
 * folder there and starts init inside it. Most tests pass --no-git, which keeps them independent
 * of the git on the machine. The tests of the derived fixture are about git itself and control it
 * through PATH, with either an empty folder or one holding a small script that fails.
 */
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vorn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// The order is the plain string order of the paths: dot files, then capitals, then small letters.
// With a project the workflow lines come in between, so this text fits only runs without one.
const std::string staticWrites =
    "Wrote .dockerignore\n"
    "Wrote .gitignore\n"
    "Wrote .pre-commit-config.yaml\n"
    "Wrote Dockerfile\n"
    "Wrote README.md\n"
    "Wrote healthz\n"
    "Wrote index.html\n"
    "Wrote vorn.toml\n";

// The end of the output when no project is given. A cd line may come before it, which is why
// "Next:" is not part of the text.
const std::string nextStepsWithoutProject =
    "  vornctl login\n"
    "  vornctl deploy --project <project>\n"
    "\n"
    "<project> is the name of an existing Ambrel-Forge project (see: vornctl projects list).\n";

// Lists everything below dir, folders and hidden entries included, relative to dir. The iterator
// promises no order, so the names are sorted to make comparisons stable.
std::vector<std::string> pathsUnder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    names.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class InitCommand : public ::testing::Test {
 protected:
  // Runs init without git in a folder of the given name under the work folder.
  CliResult initIn(const std::string& folder, std::vector<std::string> args) {
    // An empty folder name means the work folder itself. A folder that exists already is no error,
    // so a test can fill it beforehand or run init in it twice.
    fs::create_directories(work_.file(folder));
    args.insert(args.begin(), "init");
    return cli_.workingDir(work_.file(folder)).run(args);
  }

  CliRunner cli_;
  TempDir work_;
};

TEST_F(InitCommand, WritesTheStaticStarterNamedAfterTheFolder) {
  CliResult result = initIn("My Cool_App!", {"--no-git"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // Comparing the whole output also shows that nothing is said about git with --no-git.
  EXPECT_EQ(result.out, staticWrites + "\nNext:\n" + nextStepsWithoutProject);
  const std::string dir = work_.file("My Cool_App!");
  EXPECT_THAT(work_.read("My Cool_App!/vorn.toml"), HasSubstr("name = \"my-cool-app\"\n"));
  EXPECT_THAT(work_.read("My Cool_App!/vorn.toml"), HasSubstr("port = 80\n"));
  // The static starter has no subfolders, so each path here is a file. A folder would need another
  // mode than 0644.
  for (const std::string& name : pathsUnder(dir)) EXPECT_EQ(fileMode(dir + "/" + name), 0644) << name;
  EXPECT_FALSE(fs::exists(dir + "/.github"));
  EXPECT_FALSE(fs::exists(dir + "/.git"));
}

TEST_F(InitCommand, WithProjectWritesTheWorkflowsIntoANewFolder) {
  // Started in the work folder itself, so init has to create new-folder on its own.
  CliResult result = initIn("", {"new-folder", "--project", "my.project_1", "--lang", "go", "--no-git"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Wrote .github/workflows/deploy.yml\nWrote .github/workflows/preview.yml\n"));
  EXPECT_TRUE(result.out.ends_with(
      "\nNext:\n  cd new-folder\n  vornctl login\n  vornctl deploy --project my.project_1\n"))
      << result.out;
  const std::string dir = work_.file("new-folder");
  // The modes are checked on a folder that init made, not on one that initIn prepared.
  EXPECT_EQ(fileMode(dir), 0755);
  EXPECT_EQ(fileMode(dir + "/.github/workflows"), 0755);
  EXPECT_EQ(fileMode(dir + "/.github/workflows/deploy.yml"), 0644);
  EXPECT_THAT(work_.read("new-folder/.github/workflows/deploy.yml"), HasSubstr("project: my.project_1\n"));
  EXPECT_THAT(work_.read("new-folder/main.go"), HasSubstr("Hello from new-folder"));
}

TEST_F(InitCommand, NextStepsNameTheFolderAsTyped) {
  // A missing argument and "." need no cd line. Any other argument is repeated as typed, even
  // "./", which means the same folder, and "a/../b" is not shortened to "b".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"."}, ""},
      {{"./"}, "  cd ./\n"},
      {{"a/../b"}, "  cd a/../b\n"},
  };
  // Each case gets a new folder, as the files of an earlier run would stop the next one.
  int run = 0;
  for (const auto& [folder, cdLine] : cases) {
    std::vector<std::string> args = folder;
    args.push_back("--no-git");
    CliResult result = initIn("run" + std::to_string(run++), args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with("\nNext:\n" + cdLine + nextStepsWithoutProject)) << result.out;
  }
  // run3 belongs to the fourth case: the files for "a/../b" end up in b.
  EXPECT_TRUE(fs::exists(work_.file("run3/b/vorn.toml")));
}

TEST_F(InitCommand, RefusedOptionsWriteNothing) {
  // Exactly the longest name allowed: it is accepted below, and one more letter is refused.
  const std::string name40(40, 'a');
  // Pairs of arguments and expected error; an empty error means that the command must succeed.
  // Every case needs at least two arguments, because args[1] labels the failures.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--name", "My-App"},
       "Error: --name \"My-App\" must be lower case letters, digits and hyphens (1 to 40 characters)\n"},
      {{"--name", name40 + "b"}, "Error: --name \"" + name40 +
                                     "b\" must be lower case letters, digits and hyphens (1 to 40 characters)\n"},
      {{"--name", "-app"}, "Error: --name \"-app\" must be lower case letters, digits and hyphens (1 to 40 characters)\n"},
      {{"--lang", "php"},
       "Error: --lang \"php\" is not one of: agent-anthropic, agent-langgraph, agent-openai, go, node, python, "
       "static\n"},
      {{"--project", "my project"},
       "Error: --project \"my project\" is not a project name (letters, digits, '.', '_' and '-')\n"},
      {{"a", "b"}, "Error: accepts at most 1 arg(s), received 2\n"},
      {{"--name", "a"}, ""},
      {{"--name", name40}, ""},
      {{"--project", "my.project_1"}, ""},
  };
  int run = 0;
  for (const auto& [args, error] : cases) {
    std::string folder = "run" + std::to_string(run++);
    std::vector<std::string> withoutGit = args;
    withoutGit.push_back("--no-git");
    CliResult result = initIn(folder, withoutGit);
    EXPECT_EQ(result.err, error) << args[1];
    EXPECT_EQ(result.status, error.empty() ? 0 : 1) << args[1];
    // initIn has made the folder itself, so the check is that it stayed empty, not that it is
    // missing.
    if (!error.empty()) {
      EXPECT_THAT(pathsUnder(work_.file(folder)), ::testing::IsEmpty()) << args[1];
    }
  }
}

TEST_F(InitCommand, ExistingFilesStopEverythingUnlessForced) {
  ASSERT_EQ(initIn("app", {"--no-git"}).status, 0);
  // The unusual mode matters: the forced run must bring back 0644 and not just the content.
  work_.write("app/README.md", "my own notes\n", 0600);
  work_.write("app/notes.txt", "keep me\n");

  CliResult refused = initIn("app", {"--no-git"});
  EXPECT_EQ(refused.status, 1);
  // All files in the way are named at once, not just the first one found.
  EXPECT_EQ(refused.err,
            "Error: these files exist already: .dockerignore, .gitignore, .pre-commit-config.yaml, Dockerfile, "
            "README.md, healthz, index.html, vorn.toml (use --force to overwrite them)\n");
  // No "Wrote" line may appear, because the check comes before the first write.
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(work_.read("app/README.md"), "my own notes\n");

  CliResult forced = initIn("app", {"--no-git", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(forced.out.starts_with(staticWrites)) << forced.out;
  EXPECT_THAT(work_.read("app/README.md"), HasSubstr("# app\n"));
  EXPECT_EQ(fileMode(work_.file("app/README.md")), 0644);
  // --force replaces the files of the starter and leaves the rest of the folder alone.
  EXPECT_EQ(work_.read("app/notes.txt"), "keep me\n");
}

TEST_F(InitCommand, AnyEntryInTheWayCountsAsExisting) {
  // Neither entry is a regular file: one is a folder, the other a link whose target does not
  // exist. A test for existence that follows links would miss the second and then write through
  // it.
  fs::create_directories(work_.file("app/healthz"));
  fs::create_symlink(work_.file("elsewhere/index.html"), work_.file("app/index.html"));
  CliResult result = initIn("app", {"--no-git"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: these files exist already: healthz, index.html (use --force to overwrite them)\n");
  // Only two of the eight files were blocked, yet none of the other six may be written.
  EXPECT_THAT(pathsUnder(work_.file("app")), ::testing::ElementsAre("healthz", "index.html"));
  EXPECT_FALSE(fs::exists(work_.file("elsewhere")));
}

TEST_F(InitCommand, WorkspaceProjectIsNotUsed) {
  // The workspace is kept by the runner, so the init run below could see its project. It must
  // still act as if none was given, without workflows and with <project> in the instructions.
  ASSERT_EQ(cli_.run({"workspace", "create", "w", "--project", "shop", "--use"}).status, 0);
  CliResult result = initIn("app", {"--no-git"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(work_.file("app/.github")));
  EXPECT_TRUE(result.out.ends_with(nextStepsWithoutProject)) << result.out;
}

TEST_F(InitCommand, Help) {
  CliResult result = cli_.run({"init", "--help"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The expected text stops after the usage line. The flags are looked up one by one below, which
  // leaves their order and any further flags open.
  EXPECT_TRUE(result.out.starts_with(
      "Creates a starter app in a directory (default: the current one), ready for its first deploy\n"
      "to an existing Ambrel-Forge project:\n"
      "\n"
      "  vorn.toml                      the deployment: size, port, health check, environment\n"
      "  Dockerfile, .dockerignore      a small image for the chosen language\n"
      "  a hello-world server           with /healthz, standard library only\n"
      "  README.md                      how to deploy and develop\n"
      "  .pre-commit-config.yaml        whitespace, YAML/TOML, private-key and Dockerfile checks\n"
      "  .gitignore\n"
      "  .github/workflows/             with --project: deploy.yml (deploy on push) and preview.yml\n"
      "                                 (pull requests), both targeting that project\n"
      "\n"
      "and runs git init unless it is already a repository. Existing files are never overwritten\n"
      "unless you pass --force. Nothing is sent anywhere; the project is not stored, it only\n"
      "appears in the printed instructions, the README and the workflows. Without --project the\n"
      "instructions say <project>, and \"vornctl ci github --project <project> --preview\" writes\n"
      "the workflows later. Languages: static, go, node, python.\n"
      "\n"
      "Already have an app? You need a Dockerfile and a vorn.toml (see vornctl validate), not init.\n"
      "\n"
      "  vornctl init my-app --lang go --project my-project\n"
      "  vornctl init --lang python          in the current directory\n"
      "\n"
      "Usage:\n"
      "  vornctl init [directory] [flags]\n"))
      << result.out;
  for (const char* usage : {
           "--force            Overwrite files that exist already\n",
           "--lang string      Language of the starter app: agent-anthropic, agent-langgraph, agent-openai, go, "
           "node, python, static (default \"static\")\n",
           "--name string      App name (default: the directory name)\n",
           "--no-git           Do not run git init\n",
           "--project string   Existing Ambrel-Forge project the app deploys to; used in the instructions, README "
           "and GitHub workflows only (default: none, no workflows)\n",
       }) {
    EXPECT_THAT(result.out, HasSubstr(usage));
  }
}

// Adds a replacement for git to the fixture. Tests here leave out --no-git unless that flag is
// what they check.
class InitGit : public InitCommand {
 protected:
  // A folder holding only a git that records how it was run and fails.
  std::string failingGit() {
    // The script finds the shell by its full path and uses just builtins, so it still works when
    // PATH holds nothing but this folder. It writes its working directory and arguments to
    // git.log, then one line to standard error, and exits with 3.
    tools_.write("git",
                 "#!/bin/sh\necho \"$PWD $*\" > " + tools_.file("git.log") + "\necho 'fatal: broken' >&2\nexit 3\n",
                 0755);
    return tools_.path();
  }
  TempDir tools_;
};

TEST_F(InitGit, RunsGitInitInTheNewFolder) {
  // Needs a real git on the PATH of the machine, unlike the other tests here.
  CliResult result = initIn("", {"app"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out, HasSubstr("Wrote vorn.toml\nRan git init\n\nNext:\n"));
  EXPECT_TRUE(fs::is_directory(work_.file("app/.git")));
}

TEST_F(InitGit, LeavesGitAloneWhenToldOrAlreadyARepository) {
  // A .git may also be a file that points elsewhere, as in a worktree or submodule. The target
  // does not have to exist for init to leave it alone.
  work_.write("file-repo/.git", "gitdir: /somewhere/else\n");
  CliResult existing = initIn("file-repo", {});
  ASSERT_EQ(existing.status, 0) << existing.err;
  EXPECT_THAT(existing.out, Not(HasSubstr("git init")));
  EXPECT_EQ(work_.read("file-repo/.git"), "gitdir: /somewhere/else\n");

  fs::create_directories(work_.file("dir-repo/.git"));
  CliResult existingDir = initIn("dir-repo", {});
  ASSERT_EQ(existingDir.status, 0) << existingDir.err;
  EXPECT_THAT(existingDir.out, Not(HasSubstr("git init")));
  // git init would fill this folder, so its staying empty proves that git was not run.
  EXPECT_THAT(pathsUnder(work_.file("dir-repo/.git")), ::testing::IsEmpty());

  // Set only now, after the runs above. If git were started despite the flag, the script would
  // leave its log, which shows the call even if init kept quiet about the failure.
  cli_.env("PATH", failingGit());
  CliResult noGit = initIn("no-git", {"--no-git"});
  ASSERT_EQ(noGit.status, 0) << noGit.err;
  EXPECT_EQ(noGit.err, "");
  EXPECT_FALSE(fs::exists(tools_.file("git.log"))) << "git was run";
}

TEST_F(InitGit, WithoutGitOnThePathNothingIsSaid) {
  // A missing git is not treated as a failure: no warning, status 0, and no "Ran git init" line.
  TempDir emptyPath;
  cli_.env("PATH", emptyPath.path());
  CliResult result = initIn("app", {});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, staticWrites + "\nNext:\n" + nextStepsWithoutProject);
  EXPECT_FALSE(fs::exists(work_.file("app/.git")));
}

TEST_F(InitGit, AFailedGitInitIsReportedAndTheCommandGoesOn) {
  cli_.env("PATH", failingGit());
  CliResult result = initIn("app", {});
  // The starter files are complete at this point, so a failing git does not make the command fail.
  EXPECT_EQ(result.status, 0);
  // The message joins the exit status of the script with the line it wrote to standard error.
  EXPECT_EQ(result.err, "git init failed: exit status 3: fatal: broken\n");
  EXPECT_EQ(result.out, staticWrites + "\nNext:\n" + nextStepsWithoutProject);
  // The logged directory shows that git was started inside the app folder, not told about it
  // through an argument.
  EXPECT_EQ(tools_.read("git.log"), work_.file("app") + " init -q\n");
}

}  // namespace
}  // namespace vorn::testing
