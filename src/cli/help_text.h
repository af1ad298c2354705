#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorn::cli {

// A help text of a command or flag. A literal stays where it lies; a text
// built at run time is kept by value. Help is read only when it is shown,
// so building the command tree at every start copies no literal onto the
// heap. The literal form takes constants only: a pointer into a string
// that may go away has to be passed as a std::string.
class HelpText {
 public:
  HelpText() = default;
  consteval HelpText(const char* literal) : literal_(literal) {}
  HelpText(std::string built) : built_(std::move(built)) {}

  std::string_view view() const { return built_ ? std::string_view(*built_) : literal_; }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }

 private:
  std::string_view literal_;
  // Not a plain string: a constant may hold no pointer into itself.
  std::optional<std::string> built_;
};

}  // namespace vorn::cli
