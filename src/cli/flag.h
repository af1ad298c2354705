#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/help_text.h"

namespace vorn::cli {

enum class FlagKind {
  text,
  integer,
  number,
  toggle,
  list,       // each use adds one value
  commaList,  // each use adds its comma-separated values
};

// One command-line flag bound to a variable of the command that declares it.
class Flag {
 public:
  Flag(std::string name, char shorthand, HelpText usage, FlagKind kind, std::string defaultText,
       std::function<void(std::string_view)> assign, std::function<std::string()> show);

  const std::string& name() const { return name_; }
  char shorthand() const { return shorthand_; }
  std::string_view usage() const { return usage_; }
  FlagKind kind() const { return kind_; }
  bool takesValue() const { return kind_ != FlagKind::toggle; }
  const std::string& defaultText() const { return defaultText_; }
  // The value's type as help shows it: "string", "int", …; empty for a switch.
  std::string typeName() const;

  // Parses and stores a value and counts the flag as given on the command line.
  // Throws an Error naming the flag when the value does not parse.
  void set(std::string_view value);
  bool changed() const { return changed_; }
  // The current value as text: lists joined by ",", switches "true"/"false".
  std::string value() const { return show_(); }

  bool required() const { return required_; }
  void markRequired() { required_ = true; }

  // Values offered by shell completion for this flag.
  const std::vector<std::string>& completions() const { return completions_; }
  void setCompletions(std::vector<std::string> values) { completions_ = std::move(values); }

 private:
  std::string name_;
  char shorthand_;
  HelpText usage_;
  FlagKind kind_;
  std::string defaultText_;
  std::function<void(std::string_view)> assign_;
  std::function<std::string()> show_;
  bool changed_ = false;
  bool required_ = false;
  std::vector<std::string> completions_;
};

// The flags one command declares, in the order declared.
class FlagSet {
 public:
  Flag& addText(std::string name, char shorthand, std::string* target, std::string defaultValue, HelpText usage);
  Flag& addInt(std::string name, char shorthand, int* target, int defaultValue, HelpText usage);
  Flag& addInt64(std::string name, char shorthand, int64_t* target, int64_t defaultValue, HelpText usage);
  Flag& addNumber(std::string name, char shorthand, double* target, double defaultValue, HelpText usage);
  Flag& addToggle(std::string name, char shorthand, bool* target, bool defaultValue, HelpText usage);
  Flag& addList(std::string name, char shorthand, std::vector<std::string>* target,
                std::vector<std::string> defaultValue, HelpText usage);
  Flag& addCommaList(std::string name, char shorthand, std::vector<std::string>* target,
                     std::vector<std::string> defaultValue, HelpText usage);

  Flag* find(std::string_view name) const;
  Flag* findShorthand(char shorthand) const;
  // Throws when no flag of that name exists.
  void markRequired(std::string_view name);
  const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }
  bool empty() const { return flags_.empty(); }

 private:
  Flag& add(std::unique_ptr<Flag> flag);
  std::vector<std::unique_ptr<Flag>> flags_;
};

// The help lines of the given flags sorted by name and aligned:
// "  -p, --project string   usage".
std::string flagUsages(std::vector<const Flag*> flags);

}  // namespace vorn::cli
