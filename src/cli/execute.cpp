/*
 * Runs a command line in two passes over the same arguments. findCommand walks the tree and notes
 * where the command words stand; parseFlags then reads everything else with the flags of the
 * command found, so flags may also come before the command words. runFound answers help and
 * version or goes through the checks to the run function. Failures leave as exceptions, which also
 * skip the final flush and output check.
 */
#include <fmt/format.h>

#include "base/error.h"
#include "base/output_streams.h"
#include "base/text.h"
#include "cli/command.h"

namespace vorn::cli {

// Parses one command line against the tree and runs the command it names.
class Runner {
 public:
  Runner(Command& root, const Args& args) : root_(root), args_(args) {}

  void run() {
    Command& cmd = findCommand();
    runFound(cmd);
    // Buffered text has to reach its destination before the check, or a failed write could go
    // unnoticed. Help and version output pass through here as well.
    cmd.out().flush();
    checkWritten(cmd.out());
  }

 private:
  void runFound(Command& cmd) {
    Args positional = parseFlags(cmd);
    // Comes ahead of the argument and required-flag checks, so --help works on an incomplete line.
    // A flag that fails to parse has already thrown by now.
    if (cmd.helpRequested_) {
      cmd.printHelp();
      return;
    }
    if (cmd.versionRequested_ && cmd.parent() == nullptr) {
      cmd.out() << cmd.versionOutput();
      return;
    }
    if (!cmd.runnable()) {
      if (!positional.empty()) throw unknownCommand(cmd, positional[0]);
      cmd.printHelp();
      return;
    }
    checkArgs(cmd, positional);
    // The search starts at the command itself and stops at the first pre-run found, so those
    // further up do not run. It receives cmd, not c: a shared pre-run sees the command that is
    // about to run.
    for (Command* c = &cmd; c != nullptr; c = c->parent()) {
      if (c->persistentPreRun_) {
        c->persistentPreRun_(cmd, positional);
        break;
      }
    }
    checkRequiredFlags(cmd);
    cmd.spec_.run(cmd, positional);
  }

  static Error unknownCommand(const Command& cmd, const std::string& word) {
    return Error(fmt::format("unknown command {} for {}", text::quoted(word), text::quoted(cmd.commandPath())));
  }

  static void checkArgs(const Command& cmd, const Args& positional) {
    // A command's own rule decides alone. Without one, only a root with children refuses words;
    // other commands accept any number.
    if (cmd.spec_.args) {
      cmd.spec_.args(cmd, positional);
    } else if (cmd.parent() == nullptr && !cmd.children().empty() && !positional.empty()) {
      throw unknownCommand(cmd, positional[0]);
    }
  }

  static void checkRequiredFlags(const Command& cmd) {
    std::vector<std::string> missing;
    // Gathers every missing flag first, so that one error names them all.
    auto collect = [&](const std::vector<const Flag*>& flags) {
      for (const Flag* flag : flags) {
        if (flag->required() && !flag->changed()) missing.push_back(text::quoted(flag->name()));
      }
    };
    collect(cmd.ownFlags());
    collect(cmd.inheritedFlags());
    if (!missing.empty()) throw Error(fmt::format("required flag(s) {} not set", text::join(missing, ", ")));
  }

  // Walks the command words, passing over flags and their values (see
  // valueFollows), and stops at the first word that names no child. The
  // command found parses the flags. Each command reached gets its --help
  // before its flags are looked at.
  Command& findCommand() {
    Command* cmd = &root_;
    cmd->ensureHelpFlag();
    for (size_t i = 0; i < args_.size(); ++i) {
      const std::string& arg = args_[i];
      if (arg == "--") break;
      // A lone "-" is no flag; it counts as an ordinary word here and in parseFlags.
      if (arg.size() > 1 && arg[0] == '-') {
        if (cmd->valueFollows(arg)) ++i;
        continue;
      }
      Command* next = cmd->child(arg);
      if (next == nullptr) break;
      // Positions are kept rather than words, since a word may recur: in "workspace create create"
      // indexes 0 and 1 are commands and the last word is an argument.
      commandWords_.push_back(i);
      cmd = next;
      cmd->ensureHelpFlag();
    }
    return *cmd;
  }

  Args parseFlags(Command& cmd) {
    Args positional;
    size_t word = 0;
    for (size_t i = 0; i < args_.size(); ++i) {
      // The indexes were recorded in ascending order, so one counter is enough to skip them.
      if (word < commandWords_.size() && commandWords_[word] == i) {
        ++word;
        continue;
      }
      const std::string& arg = args_[i];
      // Tested before "--", so that even this word is passed on as an argument.
      if (cmd.spec_.rawArgs) {
        positional.push_back(arg);
        continue;
      }
      if (arg == "--") {
        // For "a -- b c" this stores 1, and the positional arguments become a, b and c.
        cmd.argsLenAtDash_ = static_cast<int>(positional.size());
        positional.insert(positional.end(), args_.begin() + static_cast<long>(i) + 1, args_.end());
        break;
      }
      if (arg.starts_with("--")) {
        i = parseLong(cmd, i);
      } else if (arg.size() > 1 && arg[0] == '-') {
        i = parseShortCluster(cmd, i);
      } else {
        positional.push_back(arg);
      }
    }
    return positional;
  }

  // Returns the index of the last argument the flag used.
  size_t parseLong(Command& cmd, size_t i) {
    std::string body = args_[i].substr(2);
    // Splits at the first "=", so "--set=a=b" gives the name "set" and the value "a=b", and
    // "--set=" an empty value.
    auto equals = body.find('=');
    std::string name = body.substr(0, equals);
    Flag* flag = cmd.lookupFlag(name);
    if (flag == nullptr) throw Error(fmt::format("unknown flag: --{}", name));
    if (equals != std::string::npos) {
      flag->set(body.substr(equals + 1));
    } else if (!flag->takesValue()) {
      flag->set("true");
    } else if (i + 1 < args_.size()) {
      // The next word is taken as it stands, even if it starts with "-". Advancing i tells the
      // caller to go on after it.
      flag->set(args_[++i]);
    } else {
      throw Error(fmt::format("flag needs an argument: --{}", name));
    }
    return i;
  }

  size_t parseShortCluster(Command& cmd, size_t i) {
    const std::string& arg = args_[i];
    for (size_t k = 1; k < arg.size(); ++k) {
      Flag* flag = cmd.lookupShorthand(arg[k]);
      if (flag == nullptr) throw Error(fmt::format("unknown shorthand flag: '{}' in {}", arg[k], arg));
      if (!flag->takesValue()) {
        // Ends the cluster: in "-v=x" everything after the "=" is the switch's value.
        if (k + 1 < arg.size() && arg[k + 1] == '=') {
          flag->set(arg.substr(k + 2));
          return i;
        }
        flag->set("true");
        continue;
      }
      if (k + 1 < arg.size()) {
        std::string value = arg.substr(k + 1);
        // "-ox" and "-o=x" both give "x"; only one "=" is dropped, so "-o==x" gives "=x".
        if (value[0] == '=') value.erase(0, 1);
        flag->set(value);
      } else if (i + 1 < args_.size()) {
        flag->set(args_[++i]);
      } else {
        throw Error(fmt::format("flag needs an argument: '{}' in {}", arg[k], arg));
      }
      return i;
    }
    return i;
  }

  Command& root_;
  // Both references are borrowed; the root and the arguments must outlive the Runner.
  const Args& args_;
  std::vector<size_t> commandWords_;
};

void execute(Command& root, const Args& args) {
  // Has to precede the walk, which looks for the default commands and relies on ensureHelpFlag
  // being active.
  addDefaultCommands(root);
  Runner(root, args).run();
}

}  // namespace vorn::cli
