/*
 * Draws the palette as no lines, whatever the model holds.
 */
#include "tui/palette.h"

namespace vorn::tui {

std::vector<std::string> viewPalette(const Model&) { return {}; }

}  // namespace vorn::tui
