/*
 * Works out cursor addressing and colour depth from three strings, with the getenv calls kept
 * apart from the decision.
 */
#include "tui/terminal/terminal_kind.h"

#include <cstdlib>
#include <string_view>

namespace vorn::tui {

TerminalKind terminalKind(const char* term, const char* colorTerm, const char* noColor) {
  // A string_view must not be built from a null pointer, so an unset variable reads as empty.
  const std::string_view name = term != nullptr ? term : "";
  const std::string_view colours = colorTerm != nullptr ? colorTerm : "";
  TerminalKind kind{.addressesCursor = name != "dumb"};
  // The first match wins: TERM=xterm-256color with COLORTERM=truecolor gives trueColour, not
  // palette256.
  if (noColor != nullptr && *noColor != '\0') {
    kind.colours = ColourDepth::none;
  } else if (colours == "truecolor" || colours == "24bit") {
    kind.colours = ColourDepth::trueColour;
  } else if (name.find("256color") != std::string_view::npos) {
    kind.colours = ColourDepth::palette256;
  } else {
    kind.colours = ColourDepth::basic16;
  }
  return kind;
}

TerminalKind terminalKindOfEnvironment() {
  return terminalKind(std::getenv("TERM"), std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
}

}  // namespace vorn::tui
