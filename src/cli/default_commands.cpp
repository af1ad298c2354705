#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "cli/command.h"
#include "cli/completion.h"

namespace vorn::cli {

namespace {

// Walks the command words of args from the root; unknown words are an error.
Command& commandAt(Command& root, const Args& words) {
  Command* cmd = &root;
  for (const std::string& word : words) {
    Command* next = cmd->child(word);
    if (next == nullptr) {
      throw Error(fmt::format("unknown help topic {}", text::quoted(text::join(words, " "))));
    }
    cmd = next;
  }
  return *cmd;
}

std::unique_ptr<Command> helpCmd() {
  return Command::make({
      .use = "help [command]",
      .shortHelp = "Help about any command",
      .longHelp = "Help provides help for any command in the application.\n"
                  "Simply type vornctl help [path to command] for full details.",
      .run = [](Command& cmd, const Args& args) { commandAt(cmd.root(), args).printHelp(); },
  });
}

std::unique_ptr<Command> completionShellCmd(std::string shell) {
  return Command::make({
      .use = shell,
      .shortHelp = fmt::format("Generate the autocompletion script for {}", shell),
      .args = noArgs(),
      .run = [shell](Command& cmd, const Args&) { cmd.out() << completionScript(shell, cmd.root().name()); },
  });
}

std::unique_ptr<Command> completionCmd() {
  auto cmd = Command::make({
      .use = "completion",
      .shortHelp = "Generate the autocompletion script for the specified shell",
      .longHelp = "Generate the autocompletion script for vornctl for the specified shell.\n"
                  "See each sub-command's help for details on how to use the generated script.",
  });
  for (const char* shell : {"bash", "zsh", "fish"}) cmd->add(completionShellCmd(shell));
  return cmd;
}

std::unique_ptr<Command> completeCmd(std::string use, bool withDescriptions) {
  return Command::make({
      .use = std::move(use),
      .shortHelp = "Request shell completion choices for the specified command-line",
      .run = [withDescriptions](Command& cmd, const Args& args) {
        cmd.out() << completionCandidates(cmd.root(), args, withDescriptions);
      },
      .hidden = true,
      .rawArgs = true,
  });
}

}  // namespace

void addDefaultCommands(Command& root) {
  if (root.defaultCommandsAdded_) return;
  root.defaultCommandsAdded_ = true;
  if (!root.children().empty()) {
    root.add(helpCmd());
    root.add(completionCmd());
    root.add(completeCmd("__complete", true));
    root.add(completeCmd("__completeNoDesc", false));
  }
  // Every command answers --help (see ensureHelpFlag); the root answers
  // --version when it has one.
  root.ensureHelpFlag();
  if (!root.versionOutput().empty()) {
    root.flags().addToggle("version", 'v', &root.versionRequested_, false, "version for " + root.name());
  }
}

// Added after the command's own flags, so completion lists it last.
void Command::ensureHelpFlag() {
  if (!root().defaultCommandsAdded_ || localFlags_.find("help") != nullptr) return;
  localFlags_.addToggle("help", 'h', &helpRequested_, false, "help for " + name());
}

}  // namespace vorn::cli
