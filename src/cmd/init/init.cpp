/*
 * Creates a starter app in a directory. runInit settles the directory and name, checks the
 * options, builds all files in memory and has the generated vorn.toml parsed; only then does it
 * touch the disk. Without --force, a file that exists already stops it before the first write. git
 * init and the printed next steps follow the files, and a git that is missing or fails does not
 * undo them.
 */
#include <cstring>
#include <sstream>

#include <fmt/format.h>

#include "base/display.h"
#include "base/error.h"
#include "base/files.h"
#include "base/pattern.h"
#include "base/process.h"
#include "base/text.h"
#include "cmd/init/files.h"
#include "cmd/shared/ci_workflow.h"
#include "cmd/shared/families.h"
#include "cmd/shared/services.h"
#include "projectfile/parse.h"

namespace vorn::cmd {

namespace {

constexpr mode_t folderMode = 0755;
constexpr mode_t fileMode = 0644;

// The languages are written out by hand here, while the help of --lang takes them from the
// templates; a new template needs a change in this text too.
constexpr const char* initLongHelp =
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
    "  vornctl init --lang python          in the current directory";

struct InitOptions {
  std::string name;
  std::string project;
  std::string lang;
  bool force = false;
  bool noGit = false;
};

// The first alternative needs two characters and allows 1 + 38 + 1 = 40; the second admits a
// single one. A hyphen can stand neither first nor last. The pattern is built once, on first use.
const Pattern& appNameRe() {
  static const Pattern pattern("^[a-z0-9][a-z0-9-]{0,38}[a-z0-9]$|^[a-z0-9]$");
  return pattern;
}

std::string templateKeys() { return text::join(initTemplateKeys(), ", "); }

// The template for the options, after checking the name, language and project.
const InitTemplate& checkedTemplate(const InitOptions& opts, const std::string& name) {
  // Names from initSafeName fit this pattern, so only a name given with --name can fail, as the
  // message assumes.
  if (!appNameRe().matches(name)) {
    throw Error(fmt::format("--name {} must be lower case letters, digits and hyphens (1 to 40 characters)",
                            text::quoted(name)));
  }
  // The iterators of two calls are compared and the result is a reference into the container, so
  // initTemplates must return the same long-lived object each time.
  auto found = initTemplates().find(opts.lang);
  if (found == initTemplates().end()) {
    throw Error(fmt::format("--lang {} is not one of: {}", text::quoted(opts.lang), templateKeys()));
  }
  // An empty project is valid and means a starter without workflows.
  if (!opts.project.empty() && !projectNameRe().matches(opts.project)) {
    throw Error(fmt::format("--project {} is not a project name (letters, digits, '.', '_' and '-')",
                            text::quoted(opts.project)));
  }
  return found->second;
}

// All clashes are gathered before throwing, so that one run names every file in the way.
void refuseToOverwrite(const std::string& dir, const InitFileMap& files) {
  std::vector<std::string> existing;
  for (const auto& entry : files) {
    if (files::hasEntry(dir + "/" + entry.first)) existing.push_back(entry.first);
  }
  if (!existing.empty()) {
    throw Error(fmt::format("these files exist already: {} (use --force to overwrite them)",
                            text::join(existing, ", ")));
  }
}

void writeFiles(cli::Command& cmd, const std::string& dir, const InitFileMap& files) {
  // Files are written one after another in path order. If one fails, those before it stay on disk,
  // and each has been reported.
  for (const auto& [relative, content] : files) {
    std::string path = dir + "/" + relative;
    // The path holds at least the slash added above, so rfind finds one. For vorn.toml the parent
    // is dir itself, which is how a new target directory comes to exist; for
    // .github/workflows/deploy.yml it is the nested folder.
    files::makeDirs(path.substr(0, path.rfind('/')), folderMode);
    // The file gets exactly this mode, also when it replaces one with another;
    // a link in its way is replaced too, as it may point out of the project.
    files::writeAtomic(path, content, fileMode, files::Symlinks::replace);
    cmd.out() << fmt::format("Wrote {}\n", relative);
  }
}

std::string failureText(const process::Result& result) {
  // A signal is reported in place of the exit code: signal 9 reads "signal: killed" on Linux.
  if (result.signal != 0) return fmt::format("signal: {}", text::toLowerAscii(::strsignal(result.signal)));
  return fmt::format("exit status {}", result.exitCode);
}

// A failed git init is reported and does not fail the command.
void initRepository(cli::Command& cmd, const std::string& dir) {
  // Only dir itself is checked, not its parents, so a starter inside another repository gets a
  // repository of its own.
  if (files::hasEntry(dir + "/.git")) return;
  auto git = process::findExecutable("git");
  // Without git on the machine this step is skipped silently, as the starter does not depend on
  // it.
  if (!git) return;
  // Error output is merged into the captured output, so that git's own complaint ends up in the
  // failure line.
  process::Spec spec{
      .program = *git,
      .args = {"init", "-q"},
      .workingDir = dir,
      .stdoutMode = process::Output::capture,
      .mergeStderr = true,
  };
  std::string failure;
  try {
    process::Result result = runProcess(cmd.context(), spec);
    if (result.success()) {
      cmd.out() << "Ran git init\n";
      return;
    }
    failure = fmt::format("{}: {}", failureText(result), text::visible(text::trimSpace(result.out)));
  } catch (const Error& e) {
    // This comes first so that stopping the command is not reported as a failure of git.
    rethrowIfStopped(cmd.context());
    failure = e.message() + ": ";
  }
  cmd.err() << fmt::format("git init failed: {}\n", failure);
}

void printNextSteps(std::ostream& out, const cli::Args& args, const std::string& project) {
  out << "\nNext:\n";
  // The hint to change directory is left out when the starter went into the current one.
  if (!args.empty() && args[0] != ".") out << fmt::format("  cd {}\n", text::visible(args[0]));
  if (!project.empty()) {
    out << fmt::format("  vornctl login\n  vornctl deploy --project {}\n", text::visible(project));
    return;
  }
  out << "  vornctl login\n  vornctl deploy --project <project>\n\n"
         "<project> is the name of an existing Ambrel-Forge project (see: vornctl projects list).\n";
}

// A starter whose vorn.toml the parser refuses is a fault of this program.
void checkGeneratedConfig(const std::string& vornToml) {
  // The parsed result is dropped; all that counts is whether the parser throws.
  std::istringstream in(vornToml);
  try {
    projectfile::parse(in);
  } catch (...) {
    throw wrapCurrentAs("internal error: the generated vorn.toml is invalid: " + errorText(std::current_exception()));
  }
}

void runInit(cli::Command& cmd, const cli::Args& args, const InitOptions& opts) {
  std::string dir = files::absolutePath(args.empty() ? "." : args[0]);
  // The last part of the path gives the default name: /home/me/My App leads to my-app. A path of
  // "/" leaves nothing after the slash, for which initSafeName returns my-app.
  std::string name = opts.name.empty() ? initSafeName(dir.substr(dir.rfind('/') + 1)) : opts.name;
  const InitTemplate& starter = checkedTemplate(opts, name);
  InitFileMap files = initFiles(name, opts.project, starter);
  // This and the overwrite check must stay ahead of writeFiles, so that a refusal leaves the
  // directory as it was.
  checkGeneratedConfig(files.at("vorn.toml"));
  if (!opts.force) refuseToOverwrite(dir, files);
  writeFiles(cmd, dir, files);
  if (!opts.noGit) initRepository(cmd, dir);
  printNextSteps(cmd.out(), args, opts.project);
}

}  // namespace

std::unique_ptr<cli::Command> initCmd() {
  // The flags fill this object when the command line is parsed, after initCmd has returned, so the
  // handler shares ownership of it.
  auto opts = std::make_shared<InitOptions>();
  auto cmd = cli::Command::make({
      .use = "init [directory]",
      .shortHelp = "Create a starter app: vorn.toml, Dockerfile and a hello-world server",
      .longHelp = initLongHelp,
      .args = cli::maximumArgs(1),
      .run = [opts](cli::Command& cmd, const cli::Args& args) { runInit(cmd, args, *opts); },
  });
  cmd->annotate("vornctl/no-workspace-project", "true");
  auto& flags = cmd->flags();
  flags.addText("name", 0, &opts->name, "", "App name (default: the directory name)");
  flags.addText("project", 0, &opts->project, "",
                "Existing Ambrel-Forge project the app deploys to; used in the instructions, README and GitHub "
                "workflows only (default: none, no workflows)");
  // The default must be a key of initTemplates, or a plain init would be refused by
  // checkedTemplate.
  flags.addText("lang", 0, &opts->lang, "static", "Language of the starter app: " + templateKeys());
  flags.addToggle("force", 0, &opts->force, false, "Overwrite files that exist already");
  flags.addToggle("no-git", 0, &opts->noGit, false, "Do not run git init");
  return cmd;
}

}  // namespace vorn::cmd
