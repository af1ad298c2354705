/*
 * Turns the command tree into the flat list the palette offers, walking depth first with the
 * children of each command sorted by name, so a listed command comes before its subcommands.
 */
#include "cmd/tui/palette_commands.h"

#include <algorithm>
#include <set>
#include <string>

namespace vorn::cmd {

namespace {

const std::set<std::string> kLeftOut = {"help", "completion", "tui"};

std::vector<std::string> requiredFlags(const cli::Command& cmd) {
  std::vector<std::string> names;
  for (const cli::Flag* flag : cmd.ownFlags()) {
    // A required project is left out here because the entry's own project field tells that the
    // command takes one.
    if (flag->required() && flag->name() != "project") names.push_back(flag->name());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void walk(const cli::Command& cmd, const std::string& rootPrefix, std::vector<tui::Command>& out) {
  std::vector<const cli::Command*> children;
  for (const auto& child : cmd.children()) children.push_back(child.get());
  std::sort(children.begin(), children.end(),
            [](const cli::Command* a, const cli::Command* b) { return a->name() < b->name(); });
  for (const cli::Command* child : children) {
    // Skipping here drops the whole subtree, whereas a command that is merely not runnable goes
    // unlisted but is still walked.
    if (child->hidden() || kLeftOut.count(child->name()) > 0) continue;
    if (child->runnable()) {
      // The root's name and the space after it are cut off: "vornctl teams list" becomes "teams
      // list".
      out.push_back(tui::Command{.path = child->commandPath().substr(rootPrefix.size()),
                                 .use = child->use(),
                                 .shortText = std::string(child->shortHelp()),
                                 .project = child->lookupFlag("project") != nullptr,
                                 .required = requiredFlags(*child)});
    }
    walk(*child, rootPrefix, out);
  }
}

}  // namespace

std::vector<tui::Command> paletteCommands(const cli::Command& root) {
  std::vector<tui::Command> commands;
  walk(root, root.name() + " ", commands);
  return commands;
}

}  // namespace vorn::cmd
