/*
 * Puts a style's sequence before a text and a reset after it, and opens the style again after each
 * reset inside the text.
 */
#include "tui/draw/style.h"

#include "tui/terminal/cells.h"

namespace vorn::tui {

namespace {

std::string_view opening(Style style) {
  switch (style) {
    case Style::title:
      return "\x1b[1;38;2;124;58;237m";
    case Style::selected:
      return "\x1b[1;38;2;255;255;255;48;2;124;58;237m";
    case Style::dim:
      return "\x1b[38;2;136;136;136m";
    case Style::ok:
      return "\x1b[38;2;34;197;94m";
    case Style::err:
      return "\x1b[38;2;239;68;68m";
    case Style::warn:
      return "\x1b[38;2;234;179;8m";
    case Style::tab:
      break;
  }
  return {};
}

}  // namespace

std::string styled(Style style, std::string_view text) {
  // Handled before the check for empty text, so an empty tab still takes its two blank columns.
  if (style == Style::tab) return " " + std::string(text) + " ";
  if (text.empty()) return {};
  std::string_view open = opening(style);
  std::string out(open);
  size_t from = 0;
  // Dim around "a", a green "b" and "c" gives dim, a, green, b, reset, dim, c, reset; without the
  // second dim, "c" would be plain.
  for (size_t at = text.find(kResetAttributes); at != std::string_view::npos; at = text.find(kResetAttributes, from)) {
    out.append(text.substr(from, at + kResetAttributes.size() - from));
    from = at + kResetAttributes.size();
    // Text that ends with its own reset needs the style neither again nor ended twice.
    if (from == text.size()) return out;
    out.append(open);
  }
  out.append(text.substr(from));
  out.append(kResetAttributes);
  return out;
}

}  // namespace vorn::tui
