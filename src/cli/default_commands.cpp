/*
 * Equips a root command with help, the completion scripts and the hidden helpers that those
 * scripts call back. addDefaultCommands does so once and marks the root; ensureHelpFlag adds
 * --help to a command only after that mark is set, so the order inside addDefaultCommands matters.
 * The run functions reach the tree through cmd.root() when they are called, so they hold no
 * pointer to any command.
 */
#include <algorithm>
#include <ostream>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"
#include "cli/command.h"
#include "cli/completion.h"

namespace vorn::cli {

namespace {

// The command the words name from the root; unknown words are an error.
Command& commandAt(Command& root, const Args& words) {
  // An empty word list gives the root, so plain "help" prints the root's help.
  Command* cmd = root.descendant(words);
  if (cmd == nullptr) throw Error(fmt::format("unknown help topic {}", text::quoted(text::join(words, " "))));
  return *cmd;
}

// With no argument rule, any number of words reaches commandAt, which resolves them from the root:
// "help workspace create" goes two levels down.
std::unique_ptr<Command> helpCmd() {
  return Command::make({
      .use = "help [command]",
      .shortHelp = "Help about any command",
      .longHelp = "Help provides help for any command in the application.\n"
                  "Simply type vornctl help [path to command] for full details.",
      .run = [](Command& cmd, const Args& args) { commandAt(cmd.root(), args).printHelp(); },
  });
}

// How each shell loads the script; the lines to type are indented by a tab.
HelpText loadingHelp(std::string_view shell) {
  if (shell == "bash") {
    return "Generate the autocompletion script for bash.\n"
           "\n"
           "To load completions in your current shell session:\n"
           "\n"
           "\tsource <(vornctl completion bash)\n"
           "\n"
           "To load completions for every new session, add that line to ~/.bashrc.";
  }
  if (shell == "zsh") {
    return "Generate the autocompletion script for zsh.\n"
           "\n"
           "The script needs zsh's completion system, which compinit turns on (leave\n"
           "that out when your ~/.zshrc runs it already). To load completions in your\n"
           "current shell session:\n"
           "\n"
           "\tautoload -Uz compinit && compinit\n"
           "\tsource <(vornctl completion zsh)\n"
           "\n"
           "To load completions for every new session, add those lines to ~/.zshrc.";
  }
  // Any other name gets the fish text, matching the fallback in completionScript.
  return "Generate the autocompletion script for fish.\n"
         "\n"
         "To load completions in your current shell session:\n"
         "\n"
         "\tvornctl completion fish | source\n"
         "\n"
         "To load completions for every new session, add that line to\n"
         "~/.config/fish/config.fish.";
}

// The run function keeps its own copy of shell, since it is called after this function has
// returned. The script is written for the root's name, the word that the shell will complete.
std::unique_ptr<Command> completionShellCmd(std::string shell) {
  return Command::make({
      .use = shell,
      .shortHelp = fmt::format("Generate the autocompletion script for {}", shell),
      .longHelp = loadingHelp(shell),
      .args = noArgs(),
      .run = [shell](Command& cmd, const Args&) { cmd.out() << completionScript(shell, cmd.root().name()); },
  });
}

std::unique_ptr<Command> completionCmd() {
  // Without a run function this is a group: "completion" alone prints its help, and a word that
  // names no child is refused as an unknown command.
  auto cmd = Command::make({
      .use = "completion",
      .shortHelp = "Generate the autocompletion script for the specified shell",
      .longHelp = "Generate the autocompletion script for vornctl for the specified shell.\n"
                  "See each sub-command's help for details on how to use the generated script.",
  });
  for (const char* shell : {"bash", "zsh", "fish"}) cmd->add(completionShellCmd(shell));
  return cmd;
}

// Raw arguments are essential here: the words belong to the line being completed, and its flags,
// even "--", must reach completionCandidates unparsed. Hiding the command keeps it out of the
// candidates. The bash script calls the variant without descriptions, zsh and fish the one with
// them.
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
  // Code that walks the tree may call this before execute does; the second call must not add the
  // commands again.
  if (root.defaultCommandsAdded_) return;
  // Set before the ensureHelpFlag call below, which would otherwise do nothing for the root.
  root.defaultCommandsAdded_ = true;
  // A root without children keeps its words as arguments: with a help child, the argument "help"
  // would be taken for a command.
  if (!root.children().empty()) {
    root.add(helpCmd());
    root.add(completionCmd());
    root.add(completeCmd("__complete", true));
    root.add(completeCmd("__completeNoDesc", false));
  }
  // Every command answers --help (see ensureHelpFlag); the root answers
  // --version when it has one.
  root.ensureHelpFlag();
  // A local flag, so commands below the root do not inherit it.
  if (!root.versionOutput().empty()) {
    root.flags().addToggle("version", 'v', &root.versionRequested_, false, "version for " + root.name());
  }
}

// Added after the command's own flags, so completion lists it last.
void Command::ensureHelpFlag() {
  // Repeated calls are harmless, and a local flag named "help" that the command declared itself is
  // kept.
  if (!root().defaultCommandsAdded_ || localFlags_.find("help") != nullptr) return;
  // Each command has its own flag and its own helpRequested_, and Runner reads only that of the
  // command it found.
  localFlags_.addToggle("help", 'h', &helpRequested_, false, "help for " + name());
}

}  // namespace vorn::cli
