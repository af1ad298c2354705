/*
 * Names typed characters by their text, and space, named keys and chords by their stroke.
 */
#include "tui/terminal/input_events.h"

namespace vorn::tui {

std::string Key::name() const {
  if (!text.empty() && text != " ") return text;
  return stroke;
}

}  // namespace vorn::tui
