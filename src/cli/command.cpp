/*
 * Resolves what a command sees in its tree: flags, streams and paths are found by following parent
 * links upward, with the nearest answer winning, while child and descendant go downward by name or
 * alias. Each node owns its children and points back to its parent; add sets that link, so what a
 * command inherits depends on where it hangs. The argument rules are closures that throw an Error
 * when the count does not fit.
 */
#include "cli/command.h"

#include <algorithm>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cli {

ArgRule noArgs() {
  return [](const Command& cmd, const Args& args) {
    if (!args.empty()) throw Error(fmt::format("unknown command {} for {}", text::quoted(args[0]),
                                               text::quoted(cmd.commandPath())));
  };
}

ArgRule exactArgs(size_t n) {
  return [n](const Command&, const Args& args) {
    if (args.size() != n) throw Error(fmt::format("accepts {} arg(s), received {}", n, args.size()));
  };
}

ArgRule maximumArgs(size_t n) {
  return [n](const Command&, const Args& args) {
    if (args.size() > n) throw Error(fmt::format("accepts at most {} arg(s), received {}", n, args.size()));
  };
}

ArgRule minimumArgs(size_t n) {
  return [n](const Command&, const Args& args) {
    if (args.size() < n) throw Error(fmt::format("requires at least {} arg(s), only received {}", n, args.size()));
  };
}

// Both bounds are inclusive: rangeArgs(1, 2) refuses 0 and 3 arguments.
ArgRule rangeArgs(size_t min, size_t max) {
  return [min, max](const Command&, const Args& args) {
    if (args.size() < min || args.size() > max) {
      throw Error(fmt::format("accepts between {} and {} arg(s), received {}", min, max, args.size()));
    }
  };
}

Command::Command(CommandSpec spec) : spec_(std::move(spec)) {}

Command::~Command() = default;

Command& Command::add(std::unique_ptr<Command> child) {
  // The raw back pointer stays valid as long as the parent lives, because a Command can be neither
  // copied nor moved.
  child->parent_ = this;
  // A group holds a handful of commands: room for them in one allocation.
  if (children_.empty()) children_.reserve(8);
  // The vector holds pointers, so references returned by earlier calls survive its growth.
  children_.push_back(std::move(child));
  return *children_.back();
}

Flag* Command::lookupFlag(std::string_view name) const {
  if (Flag* flag = localFlags_.find(name)) return flag;
  // Starts at this command again, now for its persistent flags. An ancestor's local flags are not
  // consulted, so they stay invisible here.
  for (const Command* cmd = this; cmd != nullptr; cmd = cmd->parent_) {
    if (Flag* flag = cmd->persistentFlags_.find(name)) return flag;
  }
  return nullptr;
}

Flag* Command::lookupShorthand(char shorthand) const {
  if (Flag* flag = localFlags_.findShorthand(shorthand)) return flag;
  for (const Command* cmd = this; cmd != nullptr; cmd = cmd->parent_) {
    if (Flag* flag = cmd->persistentFlags_.findShorthand(shorthand)) return flag;
  }
  return nullptr;
}

bool Command::valueFollows(std::string_view flagWord) const {
  auto takesValue = [](const Flag* flag) { return flag == nullptr || flag->takesValue(); };
  if (flagWord.substr(0, 2) == "--") {
    // "--org=acme" carries its value in the same word, so the next word is free whatever the flag
    // is.
    return flagWord.find('=') == std::string_view::npos && takesValue(lookupFlag(flagWord.substr(2)));
  }
  // With a switch v and a flag o that takes a value, "-vo" gives true, as o is the last letter;
  // "-voX" gives false, as X is the value.
  for (size_t k = 1; k < flagWord.size(); ++k) {
    if (flagWord[k] == '=') return false;
    // A flag with a value ends the cluster: the rest, if any, is its value.
    if (takesValue(lookupShorthand(flagWord[k]))) return k + 1 == flagWord.size();
  }
  return false;
}

std::vector<const Flag*> Command::ownFlags() const {
  std::vector<const Flag*> flags;
  for (const auto& flag : localFlags_.all()) flags.push_back(flag.get());
  for (const auto& flag : persistentFlags_.all()) flags.push_back(flag.get());
  return flags;
}

std::vector<const Flag*> Command::inheritedFlags() const {
  std::vector<const Flag*> flags;
  std::set<std::string> seen;
  // Seeding the set with the command's own names is what drops shadowed flags. The walk then goes
  // from the nearest ancestor up, and a name inserted before is skipped, so the nearer flag wins.
  for (const Flag* flag : ownFlags()) seen.insert(flag->name());
  for (const Command* cmd = parent_; cmd != nullptr; cmd = cmd->parent_) {
    for (const auto& flag : cmd->persistentFlags_.all()) {
      if (seen.insert(flag->name()).second) flags.push_back(flag.get());
    }
  }
  return flags;
}

bool Command::flagChanged(std::string_view name) const {
  Flag* flag = lookupFlag(name);
  return flag != nullptr && flag->changed();
}

std::string Command::name() const {
  // Without a space, find gives npos and substr returns the whole use line.
  auto space = spec_.use.find(' ');
  return spec_.use.substr(0, space);
}

std::vector<Completion> Command::argCompletions(const Args& given) const {
  // The test is needed: calling an empty std::function throws.
  return spec_.completeArgs ? spec_.completeArgs(given) : std::vector<Completion>{};
}

std::string Command::annotation(const std::string& key) const {
  auto found = annotations_.find(key);
  return found == annotations_.end() ? "" : found->second;
}

Command& Command::root() {
  Command* cmd = this;
  while (cmd->parent_ != nullptr) cmd = cmd->parent_;
  return *cmd;
}

const Command& Command::root() const {
  const Command* cmd = this;
  while (cmd->parent_ != nullptr) cmd = cmd->parent_;
  return *cmd;
}

// Children are tried in the order they were added, name and aliases together, so an earlier
// child's alias wins over a later child's name.
Command* Command::child(std::string_view word) const {
  for (const auto& c : children_) {
    if (c->name() == word) return c.get();
    if (std::find(c->aliases().begin(), c->aliases().end(), word) != c->aliases().end()) return c.get();
  }
  return nullptr;
}

Command* Command::descendant(const Args& words) {
  Command* cmd = this;
  // No words give this command itself; the first word that names no child ends the loop with null.
  for (size_t i = 0; i < words.size() && cmd != nullptr; ++i) cmd = cmd->child(words[i]);
  return cmd;
}

std::string Command::commandPath() const {
  return parent_ == nullptr ? name() : parent_->commandPath() + " " + name();
}

std::string Command::useLine() const {
  std::string line = parent_ == nullptr ? spec_.use : parent_->commandPath() + " " + spec_.use;
  // Inherited flags count too. A --help flag counts only once ensureHelpFlag has added it.
  bool hasFlags = !ownFlags().empty() || !inheritedFlags().empty();
  if (hasFlags && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

// The streams are borrowed pointers: one given to setIn, setOut or setErr must outlive its use by
// this command and the descendants that fall back to it.
std::istream& Command::in() const {
  if (in_ != nullptr) return *in_;
  return parent_ != nullptr ? parent_->in() : std::cin;
}

std::ostream& Command::out() const {
  if (out_ != nullptr) return *out_;
  return parent_ != nullptr ? parent_->out() : std::cout;
}

std::ostream& Command::err() const {
  if (err_ != nullptr) return *err_;
  return parent_ != nullptr ? parent_->err() : std::cerr;
}

const Context& Command::context() const {
  static const Context background;
  return background;
}

void Command::printHelp() {
  ensureHelpFlag();
  out() << helpText();
}

}  // namespace vorn::cli
