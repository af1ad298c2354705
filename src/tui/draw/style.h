#pragma once

#include <string>
#include <string_view>

namespace vorn::tui {

// The seven looks of the view's text.
enum class Style {
  title,     // program name, overlay titles
  selected,  // the selected row, the active tab
  tab,       // inactive tabs: one blank column on each side, no colour
  dim,       // hints, key help, empty lists, timestamps
  ok,        // notices, good states
  err,       // errors, bad states
  warn,      // prompts, questions, badges, other states
};

// The text in the style's attribute sequences. Attributes that the text
// itself ends are taken up again, so styled text can hold styled parts.
std::string styled(Style style, std::string_view text);

}  // namespace vorn::tui
