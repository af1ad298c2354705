#pragma once

#include <string>
#include <string_view>

namespace vorn::tui {

// The colours a terminal can show.
enum class ColourDepth { none, basic16, palette256, trueColour };

// The text with the 24-bit colours of its attribute sequences (SGR 38;2
// and 48;2) reduced to what depth shows: kept, the nearest of the 256-colour
// palette's cube and greys, or the nearest of the 16 basic colours. With no
// colour at all, a foreground goes and a background becomes reverse video,
// so that what is highlighted (the selected row, the active tab, the
// editor's caret) stays marked; bold and the other attributes stay at every
// depth.
std::string reduceColours(std::string_view text, ColourDepth depth);

}  // namespace vorn::tui
