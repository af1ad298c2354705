/*
 * Answers the shell's question of what may come next on a command line. completionCandidates sets
 * the last word apart, locate walks the earlier ones down the tree, and the place reached decides
 * between flag values, flags, child commands and arguments. completionScript gives the shell code
 * that calls the program back with the words typed, so the printed lines and the closing directive
 * are a contract between the two halves. The walk calls no run function and sets no flag.
 */
#include "cli/completion.h"

#include <fmt/format.h>

#include "base/text.h"

namespace vorn::cli {

namespace {

// The command named by the words before the one being completed, and the
// flag whose value is being completed, if any.
struct Position {
  Command* command = nullptr;
  // Set only when the last word before the cursor is a flag still waiting for its value.
  const Flag* pendingFlag = nullptr;
  Args positional;
};

Position locate(Command& root, const Args& words) {
  Position at{&root};
  root.ensureHelpFlag();
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    at.pendingFlag = nullptr;
    if (word == "--") continue;
    if (word.size() > 1 && word[0] == '-') {
      if (at.command->valueFollows(word)) {
        if (i + 1 == words.size()) {
          // For a cluster, valueFollows is true only when the last letter takes the value, so
          // back() names the right flag. An unknown flag leaves null here, and the current word is
          // then completed as if no flag came before it.
          at.pendingFlag = word.starts_with("--") ? at.command->lookupFlag(word.substr(2))
                                                        : at.command->lookupShorthand(word.back());
        }
        // Passes over the value, so that it is not mistaken for a command or a positional
        // argument.
        ++i;
      }
      continue;
    }
    // After the first positional argument no word names a command any more, just as Runner stops
    // its walk at the first word that is no child.
    Command* next = at.positional.empty() ? at.command->child(word) : nullptr;
    if (next != nullptr) {
      at.command = next;
      // Must come before the next word is looked at: valueFollows takes an unknown flag to carry a
      // value, so without it "-h" would swallow the word after it.
      next->ensureHelpFlag();
    } else {
      at.positional.push_back(word);
    }
  }
  return at;
}

// Each flag's long form, then its short form when it has one, as the
// conventional parser offers them: "-" is completed to either.
void addFlags(std::vector<Completion>& out, const std::vector<const Flag*>& flags) {
  for (const Flag* flag : flags) {
    out.push_back({"--" + flag->name(), std::string(flag->usage())});
    if (flag->shorthand() != 0) out.push_back({std::string{'-', flag->shorthand()}, std::string(flag->usage())});
  }
}

// The children that are not hidden, with their short help.
std::vector<Completion> childChoices(const Command& cmd) {
  std::vector<Completion> children;
  for (const auto& child : cmd.children()) {
    if (!child->hidden()) children.push_back({child->name(), std::string(child->shortHelp())});
  }
  return children;
}

}  // namespace

std::string completionCandidates(Command& root, const Args& args, bool withDescriptions) {
  Args words = args;
  std::string current;
  // The last word is the one being typed. With no arguments at all, current stays empty and the
  // root's children are offered.
  if (!words.empty()) {
    current = words.back();
    words.pop_back();
  }
  Position at = locate(root, words);
  std::vector<Completion> choices;
  int directive = completeDefault;

  // This case comes first, so that a word starting with "-" after such a flag is still completed
  // as its value. When the flag lists no values, the directive stays at its default and the shell
  // offers file names.
  if (at.pendingFlag != nullptr) {
    for (const std::string& value : at.pendingFlag->completions()) choices.push_back({value, ""});
    if (!choices.empty()) directive = completeNoFiles;
  } else if (current.starts_with("-")) {
    addFlags(choices, at.command->ownFlags());
    addFlags(choices, at.command->inheritedFlags());
    directive = completeNoFiles;
  } else if (at.command == root.child("help")) {
    // Its arguments are the words of a command: the children of the one
    // they name so far.
    if (const Command* named = root.descendant(at.positional)) choices = childChoices(*named);
    directive = completeNoFiles;
  } else if (at.positional.empty() && !at.command->children().empty()) {
    choices = childChoices(*at.command);
    // Files are ruled out even if every child is hidden and the list is empty.
    directive = completeNoFiles;
  } else {
    choices = at.command->argCompletions(at.positional);
    if (!choices.empty()) directive = completeNoFiles;
  }

  std::string out;
  for (const Completion& choice : choices) {
    // Prefix match, case included; an empty current word keeps every choice.
    if (!choice.value.starts_with(current)) continue;
    out += choice.value;
    // Only the first line of a description fits, since a newline ends the candidate.
    if (withDescriptions && !choice.description.empty()) out += "\t" + text::split(choice.description, "\n")[0];
    out += "\n";
  }
  // The directive line is written even when there are no candidates: the scripts take the number
  // from the end of the output.
  return out + fmt::format(":{}\n", directive);
}

std::string completionScript(const std::string& shell, const std::string& program) {
  if (shell == "bash") {
    // The script is a fmt format string: {0} becomes the program name and each doubled brace comes
    // out single. For "--org=acme" the loop adds "--org" as a word; the rest of the line is then
    // "=acme", with no blank in front, so the next two pieces are glued on and cword points at the
    // joined word. Splitting on newlines alone keeps each candidate line whole.
    return fmt::format(R"(# bash completion for {0}
_{0}_complete() {{
    # bash splits words at the characters of COMP_WORDBREAKS as well, so that
    # --org=acme comes as "--org" "=" "acme": join what the line has with no
    # blank between.
    local -a words=()
    local rest=$COMP_LINE word cword=0 i
    for ((i = 0; i < ${{#COMP_WORDS[@]}}; i++)); do
        word=${{COMP_WORDS[i]}}
        if ((i > 0)) && [[ $rest != [[:space:]]* ]]; then
            words[${{#words[@]}} - 1]+=$word
        else
            words+=("$word")
        fi
        ((i == COMP_CWORD)) && cword=$((${{#words[@]}} - 1))
        rest=${{rest#*"$word"}}
    done
    local cur=${{words[cword]}}
    local out directive
    out=$("${{words[0]}}" __completeNoDesc "${{words[@]:1:cword - 1}}" "$cur" 2>/dev/null) || return
    directive=${{out##*:}}
    out=${{out%:*}}
    if (( directive & 1 )); then return; fi
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$out" -- "$cur"))
    if (( directive & 2 )); then compopt -o nospace 2>/dev/null; fi
    if (( directive & 4 )); then compopt +o default 2>/dev/null; fi
}}
complete -o default -F _{0}_complete {0}
)", program);
  }
  if (shell == "zsh") {
    // Colons inside candidates are escaped before tabs are turned into colons, because _describe
    // splits value from description at an unescaped colon. In the other order the separators would
    // be escaped too.
    return fmt::format(R"(#compdef {0}
# zsh completion for {0}
_{0}() {{
    local -a words_before lines candidates
    local out directive
    words_before=("${{(@)words[2,$((CURRENT - 1))]}}")
    out=$("${{words[1]}}" __complete "${{words_before[@]}}" "${{words[CURRENT]}}" 2>/dev/null) || return 1
    lines=("${{(@f)out}}")
    directive=${{lines[-1]#:}}
    candidates=("${{(@)lines[1,-2]}}")
    if (( directive & 1 )); then return 1; fi
    candidates=("${{(@)candidates//:/\\:}}")
    candidates=("${{(@)candidates//$'\t'/:}}")
    if (( ${{#candidates}} > 0 )); then
        _describe 'command' candidates
    elif (( ! (directive & 4) )); then
        _files
    fi
}}
compdef _{0} {0}
)", program);
  }
  // Any shell name other than bash and zsh ends up here. Fish reads "value, tab, description" as
  // it is, so the lines need no rewriting. The directive bits are picked out with arithmetic: 4
  // gives floor(4 / 4) % 2 = 1 and no paths, while 0 gives 0 and paths are offered when there are
  // no candidates.
  return fmt::format(R"(# fish completion for {0}
function __{0}_complete
    set -l words (commandline -opc)
    set -e words[1]
    set -l out ({0} __complete $words (commandline -ct) 2>/dev/null)
    or return
    set -l directive (string replace ':' '' -- $out[-1])
    if test (math "$directive % 2") -eq 1
        return
    end
    set -l candidates $out[1..-2]
    # Fish's own file names are off (-f) for every word: offer them here
    # where the answer leaves room for them, as bash and zsh do.
    if test (count $candidates) -eq 0; and test (math "floor($directive / 4) % 2") -eq 0
        __fish_complete_path (commandline -ct)
        return
    end
    printf '%s\n' $candidates
end
complete -c {0} -f -a '(__{0}_complete)'
)", program);
}

}  // namespace vorn::cli
