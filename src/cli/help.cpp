/*
 * Builds the help page of a command from its own texts, its visible children and its flags.
 * Sections after the usage block start with their own blank line and are skipped when they have
 * nothing to show, so no gaps appear.
 */
#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "cli/command.h"

namespace vorn::cli {

namespace {

// The pointers are borrowed from cmd, which must outlive the list.
std::vector<const Command*> visibleChildren(const Command& cmd) {
  std::vector<const Command*> children;
  for (const auto& child : cmd.children()) {
    if (!child->hidden()) children.push_back(child.get());
  }
  std::sort(children.begin(), children.end(),
            [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return children;
}

std::string trimTrailing(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

std::string Command::helpText() const {
  std::string out;
  // The long help wins; the short one stands in when it is empty.
  std::string about = trimTrailing(std::string(spec_.longHelp.empty() ? spec_.shortHelp : spec_.longHelp));
  if (!about.empty()) out += about + "\n\n";

  auto children = visibleChildren(*this);
  out += "Usage:";
  if (runnable()) out += "\n  " + useLine();
  // Hidden children do not count, so a command with only hidden ones shows neither this line nor
  // the command list.
  if (!children.empty()) out += "\n  " + commandPath() + " [command]";

  if (!spec_.aliases.empty()) {
    std::vector<std::string> names{name()};
    names.insert(names.end(), spec_.aliases.begin(), spec_.aliases.end());
    out += "\n\nAliases:\n  " + text::join(names, ", ");
  }

  if (!spec_.example.empty()) out += fmt::format("\n\nExamples:\n{}", example());

  if (!children.empty()) {
    size_t width = 0;
    for (const Command* child : children) width = std::max(width, child->name().size());
    out += "\n\nAvailable Commands:";
    for (const Command* child : children) {
      // The inner braces take the width: beside "deploy", the name "up" is padded to 6.
      out += fmt::format("\n  {:<{}}  {}", child->name(), width, child->shortHelp());
    }
  }

  // Trimming removes the newline that flagUsages puts after its last line, which would otherwise
  // widen the gap before the next section.
  std::string local = trimTrailing(flagUsages(ownFlags()));
  if (!local.empty()) out += "\n\nFlags:\n" + local;
  std::string global = trimTrailing(flagUsages(inheritedFlags()));
  if (!global.empty()) out += "\n\nGlobal Flags:\n" + global;

  if (!children.empty()) {
    out += fmt::format("\n\nUse \"{} [command] --help\" for more information about a command.", commandPath());
  }
  return out + "\n";
}

}  // namespace vorn::cli
