
/*
 * Writes the GitHub workflow files for the app in the current directory and, on request, creates a
 * deploy token and stores it as a repository secret. The run callback hands the parsed options to
 * one function that checks them, renders the files in memory, looks for existing ones, writes them
 * and only then deals with the token. That order means a rejected option or an existing file stops
 * the run before anything changes. Without the secret option no client call is made here; the user
 * gets the commands to run instead.
 */
#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "base/text.h"
#include "client/client.h"
#include "cmd/shared/ci_workflow.h"
#include "cmd/shared/families.h"
#include "cmd/shared/flags.h"
#include "cmd/shared/services.h"
#include "session/project_lookup.h"

namespace vorn::cmd {

namespace {

// Filled through raw pointers by the flags of ciGithubCmd and read only once the command runs.
struct GithubOptions {
  std::string project;
  std::string branch;
  std::string image;
  bool preview = false;
  bool force = false;
  bool setSecret = false;
};

// Relative, so it is resolved against the current directory, the same one in which checkOptions
// looks for vorn.toml.
const char* const kWorkflowFolder = ".github/workflows";

// Runs before any file or token exists. The values are pasted into YAML as plain text, so they
// have to match their patterns first.
void checkOptions(const GithubOptions& opts) {
  if (!projectNameRe().matches(opts.project)) {
    throw Error(fmt::format("--project {} is not a project name", text::quoted(opts.project)));
  }
  if (!branchNameRe().matches(opts.branch)) {
    throw Error(fmt::format("--branch {} is not a branch name", text::quoted(opts.branch)));
  }
  // An empty image is valid and means that the workflow gets no image input.
  if (!opts.image.empty() && !imageRefRe().matches(opts.image)) {
    throw Error(fmt::format("--image {} is not an image reference", text::quoted(opts.image)));
  }
  if (!files::exists("vorn.toml")) {
    throw Error("vorn.toml not found in this directory: run this in the root of your app (see: vornctl validate)");
  }
}

// Relative path → content of the workflows to write, in the order written.
std::vector<std::pair<std::string, std::string>> workflows(const GithubOptions& opts) {
  // A vector and not a map, so that checking, writing and reporting follow this order, with
  // deploy.yml first.
  std::vector<std::pair<std::string, std::string>> files = {
      {std::string(kWorkflowFolder) + "/deploy.yml", ciWorkflow(deployWorkflow, opts.project, opts.branch, opts.image)}};
  if (opts.preview) {
    files.emplace_back(std::string(kWorkflowFolder) + "/preview.yml",
                       ciWorkflow(previewWorkflow, opts.project, opts.branch, opts.image));
  }
  return files;
}

// Names the token after the last part of the working folder: "/srv/my app" gives "my app" and then
// "github-my-app". If mustAbs hands back ".", there is no slash, npos + 1 wraps to 0 and the whole
// "." is used.
std::string tokenName() {
  std::string folder = mustAbs(".");
  return "github-" + tokenNameSafe(folder.substr(folder.rfind('/') + 1));
}

// Runs after the workflow files are written, which the error text below relies on. The project is
// looked up first, then the token is created, then the secret is set.
void createDeployToken(cli::Command& cmd, const session::Deps& deps, const GithubOptions& opts) {
  std::string name = tokenName();
  // A token bound to no project would reach every project: a failed look-up
  // stops here, before anything is created.
  client::Project project = session::resolveProject(cmd.context(), deps, opts.project);
  auto token = withStep("create token", [&] {
    return deps.client->createPAT(cmd.context(), name, "deploy", {.projectID = project.id});
  });
  // From here on the token exists on the platform. A failure must therefore report its name and
  // ID, or the user could not tell which token to use or delete.
  try {
    setRepoSecret(cmd.context(), "VORN_TOKEN", token.token);
  } catch (...) {
    throw wrapCurrentAs(fmt::format(
        "the files are written, but the secret was not set: {}\nThe token {} ({}) was created; set it yourself or "
        "delete it with: vornctl tokens delete {}",
        errorText(std::current_exception()), text::quoted(token.name), text::visible(token.id),
        text::visible(token.id)));
  }
  cmd.out() << fmt::format(
      "Created the deploy token {} for project {} and set the repository secret VORN_TOKEN.\n", text::quoted(token.name),
      text::visible(opts.project));
}

// Keeps the steps in order: check, render, look for existing files, write, then token or
// instructions.
void runGithub(cli::Command& cmd, const session::Deps& deps, const GithubOptions& opts) {
  checkOptions(opts);
  auto files = workflows(opts);
  if (!opts.force) {
    // Tests every path before the first write: if only preview.yml exists, deploy.yml is not
    // written either.
    for (const auto& [path, content] : files) {
      if (files::hasEntry(path)) throw Error(fmt::format("{} exists; use --force to overwrite it", path));
    }
  }
  files::makeDirs(kWorkflowFolder, 0750);
  for (const auto& [path, content] : files) {
    // The modes are octal: 0600 lets only the owner read and write the file, and 0750 above gives
    // the group read and search access to the folder.
    files::writeFile(path, content, 0600);
    cmd.out() << fmt::format("Wrote {}\n", path);
  }
  std::ostream& out = cmd.out();
  if (opts.setSecret) {
    // If this throws, the closing lines below are not printed, but the files stay on disk.
    createDeployToken(cmd, deps, opts);
  } else {
    out << "\nNext: give the workflow a deploy token as the repository secret VORN_TOKEN:\n"
        << fmt::format("  vornctl tokens create --name github --scope deploy --project {}\n",
                       text::visible(opts.project))
        << "  gh secret set VORN_TOKEN        (or: repository Settings, Secrets and variables, Actions)\n";
  }
  out << fmt::format("Commit and push: the workflow deploys to project {} on every push to {}.\n",
                     text::visible(opts.project), text::visible(opts.branch));
  if (opts.preview) {
    out << "Pull requests get a preview; a preview with [[databases]] needs a token with scope all to be cleaned up "
           "completely.\n";
  }
}

std::unique_ptr<cli::Command> ciGithubCmd(session::DepsPtr deps) {
  // Shared between the flags, which point into it, and the callback, whose copy keeps it alive
  // while the command exists.
  auto opts = std::make_shared<GithubOptions>();
  auto cmd = cli::Command::make({
      .use = "github",
      .shortHelp = "Write the GitHub workflow that deploys this repository",
      .longHelp =
          "Writes .github/workflows/deploy.yml, which deploys the app of this directory with the\n"
          "Ambrel-Forge GitHub Action on every push to a branch, and with --preview also\n"
          ".github/workflows/preview.yml, which gives every pull request its own preview\n"
          "and removes it when the pull request closes.\n"
          "\n"
          "The workflows read a deploy token from the repository secret VORN_TOKEN:\n"
          "\n"
          "  vornctl ci github --project my-project --set-secret    create the token and set the secret (needs gh)\n"
          "  vornctl ci github --project my-project                 only the files; it tells you the two commands\n"
          "\n"
          "  vornctl ci github --project my-project --preview       also previews of pull requests\n"
          "  vornctl ci github --project my-project --image nginx:1.31   deploy an existing image, no Docker build",
      .args = cli::noArgs(),
      .run = [deps, opts](cli::Command& cmd, const cli::Args&) { runGithub(cmd, *deps, *opts); },
  });
  auto& flags = cmd->flags();
  flags.addText("project", 0, &opts->project, "", "Project to deploy to (required)");
  flags.markRequired("project");
  flags.addText("branch", 0, &opts->branch, "main", "Branch whose pushes deploy");
  flags.addText("image", 0, &opts->image, "", "Deploy this existing image instead of building one");
  flags.addToggle("preview", 0, &opts->preview, false, "Also write the workflow that previews pull requests");
  flags.addToggle("force", 0, &opts->force, false, "Overwrite existing workflow files");
  flags.addToggle("set-secret", 0, &opts->setSecret, false,
                  "Create a deploy token and set it as the repository secret VORN_TOKEN with gh");
  return cmd;
}

}  // namespace

std::unique_ptr<cli::Command> ciCmd(session::DepsPtr deps) {
  auto cmd = cli::Command::make({.use = "ci", .shortHelp = "Set up deploying from CI"});
  // The subcommand is the last user of deps here, so the pointer is moved instead of copied.
  cmd->add(ciGithubCmd(std::move(deps)));
  return cmd;
}

}  // namespace vorn::cmd
