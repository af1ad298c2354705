/*
 * Binds command-line flags to variables owned by the caller and lays flags out as help lines. Each
 * add function writes the default into the target at once, then builds a Flag holding two closures
 * over the target pointer: one parses and stores a value, the other prints the current one.
 * Flag::set runs the first and puts the flag's name into any Error it throws. Because the closures
 * keep raw pointers, a target must stay alive and in place for as long as its flag is used. The
 * flagUsages function reads the stored texts, not the targets, so help shows the declared default
 * even after a flag was set.
 */
#include "cli/flag.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "base/error.h"
#include "base/text.h"

namespace vorn::cli {

namespace {

std::string badValue(const Flag& flag, std::string_view value, std::string_view reason) {
  return fmt::format("invalid argument {} for \"--{}\" flag: {}", text::quoted(value), flag.name(), reason);
}

// The result says whether the word was recognised, not what it means: "false" returns true and
// sets out to false. Matching is exact, so "yes" or "tRUE" is refused and out stays untouched.
bool parseToggle(std::string_view value, bool& out) {
  static const char* yes[] = {"1", "t", "T", "true", "TRUE", "True"};
  static const char* no[] = {"0", "f", "F", "false", "FALSE", "False"};
  for (const char* word : yes) {
    if (value == word) return out = true, true;
  }
  for (const char* word : no) {
    if (value == word) return out = false, true;
  }
  return false;
}

// T comes from both the target and the default, so the two must have the same type; it also sets
// the range that parsing accepts.
template <class T>
std::unique_ptr<Flag> integerFlag(std::string name, char shorthand, T* target, T defaultValue, HelpText usage) {
  *target = defaultValue;
  // A zero default gives an empty text, which makes flagUsages leave out the "(default ...)" note.
  std::string shown = defaultValue == 0 ? "" : std::to_string(defaultValue);
  return std::make_unique<Flag>(
      std::move(name), shorthand, std::move(usage), FlagKind::integer, shown,
      [target](std::string_view v) {
        auto parsed = text::parseInteger<T>(v);
        // Thrown before the target is written, so a refused value leaves the earlier one in place.
        if (!parsed) throw Error("not a whole number in range");
        *target = *parsed;
      },
      [target] { return std::to_string(*target); });
}

// The values a and b give "[a,b]"; an empty list gives an empty text and so no default note in
// help.
std::string listText(const std::vector<std::string>& values) {
  return values.empty() ? "" : "[" + text::join(values, ",") + "]";
}

}  // namespace

Flag::Flag(std::string name, char shorthand, HelpText usage, FlagKind kind, std::string defaultText,
           std::function<void(std::string_view)> assign, std::function<std::string()> show)
    : name_(std::move(name)),
      shorthand_(shorthand),
      usage_(std::move(usage)),
      kind_(kind),
      defaultText_(std::move(defaultText)),
      assign_(std::move(assign)),
      show_(std::move(show)) {}

// The empty name of a toggle makes flagUsages print the flag without a type word after it.
std::string Flag::typeName() const {
  switch (kind_) {
    case FlagKind::text: return "string";
    case FlagKind::integer: return "int";
    case FlagKind::number: return "float";
    case FlagKind::toggle: return "";
    case FlagKind::list: return "stringArray";
    case FlagKind::commaList: return "strings";
  }
  return "";
}

// The flag counts as changed only once assign_ has returned. An Error is rethrown with the flag's
// name and the refused value around its message; exceptions of other types pass through as they
// are.
void Flag::set(std::string_view value) {
  try {
    assign_(value);
  } catch (const Error& e) {
    throw Error(badValue(*this, value, e.message()));
  }
  changed_ = true;
}

Flag& FlagSet::add(std::unique_ptr<Flag> flag) {
  // Most commands declare a handful of flags: room for them in one allocation.
  if (flags_.empty()) flags_.reserve(8);
  flags_.push_back(std::move(flag));
  // The reference is to the Flag on the heap, not to the vector's slot, so it stays valid when
  // later flags make the vector grow.
  return *flags_.back();
}

Flag& FlagSet::addText(std::string name, char shorthand, std::string* target, std::string defaultValue,
                       HelpText usage) {
  *target = defaultValue;
  std::string shown = defaultValue.empty() ? "" : text::quoted(defaultValue);
  return add(std::make_unique<Flag>(std::move(name), shorthand, std::move(usage), FlagKind::text, shown,
                                    [target](std::string_view v) { *target = std::string(v); },
                                    [target] { return *target; }));
}

Flag& FlagSet::addInt(std::string name, char shorthand, int* target, int defaultValue, HelpText usage) {
  return add(integerFlag(std::move(name), shorthand, target, defaultValue, std::move(usage)));
}

Flag& FlagSet::addInt64(std::string name, char shorthand, int64_t* target, int64_t defaultValue, HelpText usage) {
  return add(integerFlag(std::move(name), shorthand, target, defaultValue, std::move(usage)));
}

Flag& FlagSet::addNumber(std::string name, char shorthand, double* target, double defaultValue, HelpText usage) {
  *target = defaultValue;
  std::string shown = defaultValue == 0 ? "" : fmt::format("{}", defaultValue);
  return add(std::make_unique<Flag>(std::move(name), shorthand, std::move(usage), FlagKind::number, shown,
                                    [target](std::string_view v) {
                                      auto parsed = text::parseNumber(v);
                                      if (!parsed) throw Error("not a decimal number");
                                      *target = *parsed;
                                    },
                                    [target] { return fmt::format("{}", *target); }));
}

Flag& FlagSet::addToggle(std::string name, char shorthand, bool* target, bool defaultValue, HelpText usage) {
  *target = defaultValue;
  // Only a default of true is worth a note in help; false leaves the text empty.
  std::string shown = defaultValue ? "true" : "";
  return add(std::make_unique<Flag>(std::move(name), shorthand, std::move(usage), FlagKind::toggle, shown,
                                    [target](std::string_view v) {
                                      // Parsed into a local first, so the target changes only when
                                      // the word was recognised.
                                      bool parsed = false;
                                      if (!parseToggle(v, parsed)) throw Error("not true or false");
                                      *target = parsed;
                                    },
                                    [target] { return std::string(*target ? "true" : "false"); }));
}

Flag& FlagSet::addList(std::string name, char shorthand, std::vector<std::string>* target,
                       std::vector<std::string> defaultValue, HelpText usage) {
  *target = defaultValue;
  std::string shown = listText(defaultValue);
  // The first use replaces the default; later uses add to it.
  auto fresh = std::make_shared<bool>(true);
  return add(std::make_unique<Flag>(std::move(name), shorthand, std::move(usage), FlagKind::list, shown,
                                    [target, fresh](std::string_view v) {
                                      if (*fresh) target->clear();
                                      *fresh = false;
                                      // The value is kept whole, commas included: with the default
                                      // x, the uses "a" and "b,c" leave the two entries a and b,c.
                                      target->emplace_back(v);
                                    },
                                    [target] { return text::join(*target, ","); }));
}

Flag& FlagSet::addCommaList(std::string name, char shorthand, std::vector<std::string>* target,
                            std::vector<std::string> defaultValue, HelpText usage) {
  *target = defaultValue;
  std::string shown = listText(defaultValue);
  // Held through a shared pointer so that copies of the closure agree on whether the default is
  // already gone, and so that its const call operator can change the flag.
  auto fresh = std::make_shared<bool>(true);
  return add(std::make_unique<Flag>(std::move(name), shorthand, std::move(usage), FlagKind::commaList, shown,
                                    [target, fresh](std::string_view v) {
                                      if (*fresh) target->clear();
                                      *fresh = false;
                                      // Comes after the clearing on purpose: an empty value as the
                                      // first use drops the default and leaves an empty list.
                                      if (v.empty()) return;
                                      // With the default x, "a,b" followed by "c" leaves a, b and
                                      // c.
                                      for (auto& part : text::split(v, ",")) target->push_back(std::move(part));
                                    },
                                    [target] { return text::join(*target, ","); }));
}

// Returns the first match in declaration order, or null. The set keeps ownership of the flag.
Flag* FlagSet::find(std::string_view name) const {
  for (const auto& flag : flags_) {
    if (flag->name() == name) return flag.get();
  }
  return nullptr;
}

Flag* FlagSet::findShorthand(char shorthand) const {
  // Zero marks a flag without a shorthand; without this check, a lookup of zero would return the
  // first such flag.
  if (shorthand == 0) return nullptr;
  for (const auto& flag : flags_) {
    if (flag->shorthand() == shorthand) return flag.get();
  }
  return nullptr;
}

void FlagSet::markRequired(std::string_view name) {
  Flag* flag = find(name);
  if (flag == nullptr) throw Error(fmt::format("no such flag -{}", name));
  flag->markRequired();
}

// Takes the list by value because it sorts it. The first loop builds both columns and finds the
// widest left one; the second can only then pad them.
std::string flagUsages(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->name() < b->name(); });
  std::vector<std::pair<std::string, std::string>> lines;
  size_t width = 0;
  for (const Flag* flag : flags) {
    // The six leading spaces match the width of "  -p, ", so the long names line up with or
    // without a shorthand.
    std::string left = flag->shorthand() ? fmt::format("  -{}, --{}", flag->shorthand(), flag->name())
                                         : fmt::format("      --{}", flag->name());
    if (!flag->typeName().empty()) left += " " + flag->typeName();
    std::string right(flag->usage());
    if (!flag->defaultText().empty()) right += fmt::format(" (default {})", flag->defaultText());
    width = std::max(width, text::codePointCount(left));
    lines.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (const auto& [left, right] : lines) {
    // The widest entry gets three spaces and shorter ones more: with a width of 20, a left part of
    // 14 gets 9.
    out += left + std::string(width - text::codePointCount(left) + 3, ' ');
    // Continuation lines of a usage text line up under its first line.
    out += text::join(text::split(right, "\n"), "\n" + std::string(width + 3, ' '));
    out += '\n';
  }
  return out;
}

}  // namespace vorn::cli
