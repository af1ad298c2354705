#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "cli/flag.h"
#include "cli/help_text.h"

namespace vorn::cli {

class Command;

using Args = std::vector<std::string>;
using RunFunc = std::function<void(Command&, const Args&)>;
// Checks the positional arguments; throws an Error when they do not fit.
using ArgRule = std::function<void(const Command&, const Args&)>;

// A word that shell completion offers, with the line that describes it
// (empty for none).
struct Completion {
  std::string value;
  std::string description;
};

ArgRule noArgs();
ArgRule exactArgs(size_t n);
ArgRule maximumArgs(size_t n);
ArgRule minimumArgs(size_t n);
ArgRule rangeArgs(size_t min, size_t max);

struct CommandSpec {
  std::string use;  // first word is the name: "create NAME"
  HelpText shortHelp;
  HelpText longHelp;
  std::vector<std::string> aliases;
  HelpText example;  // shown under "Examples:", indented as it should appear
  ArgRule args;  // none: every argument is accepted
  RunFunc run;   // none: a group that prints its help
  bool hidden = false;
  bool rawArgs = false;  // every word after the command words is an argument, flags too
  // The values that completion offers for the next positional argument,
  // given those before it; none (or no function): the shell offers file
  // names.
  std::function<std::vector<Completion>(const Args& given)> completeArgs;
};

// A node of the command tree: its help texts, flags, children and the
// function that runs it. Parsing and running start at the root (execute).
class Command {
 public:
  explicit Command(CommandSpec spec);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  static std::unique_ptr<Command> make(CommandSpec spec) { return std::make_unique<Command>(std::move(spec)); }

  // Adds a child and returns it.
  Command& add(std::unique_ptr<Command> child);
  // Runs before the run function of this command and of every descendant that
  // has no pre-run of its own, after the argument check and before the
  // required-flag check.
  void setPersistentPreRun(RunFunc preRun) { persistentPreRun_ = std::move(preRun); }
  // The root's version text: gives it --version and -v.
  void setVersion(std::string versionOutput) { versionOutput_ = std::move(versionOutput); }
  void annotate(std::string key, std::string value) { annotations_[std::move(key)] = std::move(value); }

  FlagSet& flags() { return localFlags_; }
  FlagSet& persistentFlags() { return persistentFlags_; }
  const FlagSet& flags() const { return localFlags_; }
  const FlagSet& persistentFlags() const { return persistentFlags_; }

  // The flag of that name as this command sees it: its own (local, then
  // persistent), then the persistent flags of its ancestors, nearest first.
  Flag* lookupFlag(std::string_view name) const;
  Flag* lookupShorthand(char shorthand) const;
  // Whether a flag word ("--name" or "-abc", met while the command is still
  // being looked up) has its value in the next word. As in the conventional
  // parser, a flag this command does not know may belong to one further
  // down and is taken to carry a value; a known switch carries none.
  bool valueFollows(std::string_view flagWord) const;
  // Flags declared on this command, local and persistent.
  std::vector<const Flag*> ownFlags() const;
  // Persistent flags of the ancestors that this command does not shadow.
  std::vector<const Flag*> inheritedFlags() const;
  bool flagChanged(std::string_view name) const;
  // Gives this command its --help flag once the root has the default
  // commands. The parser, completion and help call it for the commands they
  // reach, so a start-up does not pay for the flags of the whole tree.
  void ensureHelpFlag();

  std::string name() const;
  const std::string& use() const { return spec_.use; }
  std::string_view shortHelp() const { return spec_.shortHelp; }
  std::string_view longHelp() const { return spec_.longHelp; }
  const std::vector<std::string>& aliases() const { return spec_.aliases; }
  std::string_view example() const { return spec_.example; }
  std::string annotation(const std::string& key) const;
  bool hidden() const { return spec_.hidden; }
  bool runnable() const { return static_cast<bool>(spec_.run); }
  // See CommandSpec::completeArgs.
  std::vector<Completion> argCompletions(const Args& given) const;
  const std::string& versionOutput() const { return versionOutput_; }

  Command* parent() const { return parent_; }
  Command& root();
  const Command& root() const;
  const std::vector<std::unique_ptr<Command>>& children() const { return children_; }
  // The child named or aliased so, or null.
  Command* child(std::string_view word) const;
  // The command the words name below this one, a child for each word; null
  // when a word names none.
  Command* descendant(const Args& words);
  // "vornctl deployments list"
  std::string commandPath() const;
  // The use line with the command path: "vornctl workspace create NAME [flags]".
  std::string useLine() const;

  // The number of positional arguments before "--", or -1 when there was none.
  int argsLenAtDash() const { return argsLenAtDash_; }

  // The help text with the flags the command has now; printHelp adds its
  // --help first.
  std::string helpText() const;
  void printHelp();

  // Streams default to the parent's, and at the root to the process's.
  std::istream& in() const;
  std::ostream& out() const;
  std::ostream& err() const;
  void setIn(std::istream& in) { in_ = &in; }
  void setOut(std::ostream& out) { out_ = &out; }
  void setErr(std::ostream& err) { err_ = &err; }

  // The process's background context, which every command runs under and
  // derives its own cancellations and deadlines from.
  const Context& context() const;

 private:
  friend class Runner;
  friend void addDefaultCommands(Command& root);

  CommandSpec spec_;
  std::map<std::string, std::string> annotations_;
  RunFunc persistentPreRun_;
  std::string versionOutput_;
  FlagSet localFlags_;
  FlagSet persistentFlags_;
  bool helpRequested_ = false;
  bool defaultCommandsAdded_ = false;  // at the root
  bool versionRequested_ = false;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  int argsLenAtDash_ = -1;
  std::istream* in_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
};

// Parses the arguments (without the program name) against the tree, then
// answers --help and --version, checks the arguments, runs the nearest
// persistent pre-run, checks required flags and runs the command. Adds the
// help and completion commands to a root with children first. Then flushes
// the command's output, and a write to it that failed is the error "write
// output: <reason>". Errors are thrown, never printed.
void execute(Command& root, const Args& args);

// Adds "help", "completion" and the hidden completion helpers to the root
// once; execute calls it, and so may code that walks the tree.
void addDefaultCommands(Command& root);

}  // namespace vorn::cli
